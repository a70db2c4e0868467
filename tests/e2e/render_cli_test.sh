#!/usr/bin/env bash
# brevalon-render as a user meets it: exit status, one-line errors on stderr, nothing left behind
# after a failure, the report and its JSON form, the plot, a WAV header that sox reads without a
# warning, the true-peak limit, several inputs with a bad one among them, and the LV2 bundle named
# on the command line even with a copy of the plug-in installed.
# Usage: render_cli_test.sh BREVALON_RENDER WORK_FOLDER [LV2_BUNDLE]
# The folders this test lists hold only the files it names, so ls lists them plainly.
# shellcheck disable=SC2012
set -uo pipefail

render=$1
work=$2
lv2_bundle=${3:-}
rm -rf "$work"
mkdir -p "$work/files"
captured="$work/captured"
cd "$work/files" || exit 1
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# expect_error STATUS TEXT ARGS...: exits with STATUS, says TEXT on one stderr line, prints
# nothing on stdout, and leaves the folder as it was.
expect_error() {
    local status=$1 text=$2
    shift 2
    local before after
    before=$(ls -A | sort)
    "$render" "$@" > "$captured.out" 2> "$captured.err"
    local got=$?
    local lines
    lines=$(wc -l < "$captured.err")
    [ "$got" -eq "$status" ] || fail "'$*' exited $got, expected $status"
    [ "$lines" -eq 1 ] || fail "'$*' wrote $lines lines to stderr: $(cat "$captured.err")"
    grep -q -- "$text" "$captured.err" || fail "'$*' said '$(cat "$captured.err")', expected '$text'"
    [ ! -s "$captured.out" ] || fail "'$*' printed on stdout: $(cat "$captured.out")"
    after=$(ls -A | sort)
    [ "$before" = "$after" ] || fail "'$*' left files behind: $(comm -13 <(echo "$before") <(echo "$after") | tr '\n' ' ')"
}

echo "not audio" > junk.wav
expect_error 2 "unknown option '--loud'" --loud
expect_error 2 "valid: float, 24" --format 8
expect_error 2 "name it .wav" -o out.mp3
expect_error 1 "unknown parameter 'drive'; valid: power, mode" --set drive=3 -o out.wav
expect_error 1 "valid: Soft, Hard, Punch" --set mode=Crush -o out.wav
expect_error 1 "must lie in -12 ... 0 dB" --set ceiling=2 -o out.wav
expect_error 1 "unknown factory preset 'Nope'" --preset Nope -o out.wav
expect_error 1 "no preset file" --preset-file missing.xml -o out.wav
expect_error 1 "not a WAV or AIFF" junk.wav -o out.wav
expect_error 1 "no input file" missing.wav -o out.wav
expect_error 1 "no plug-in bundle" --plugin missing.vst3 -o out.wav
expect_error 2 "from -60 to 0 LUFS" --target-lufs 3 -o out.wav
expect_error 1 "cannot reach -3.0 LUFS with these settings" --target-lufs -3 --set ceiling=-12 -o out.wav --delta d.wav
expect_error 2 "with several inputs, -o names a folder" a.wav b.wav -o out.wav

# A good render: report on stdout, the file and the plot in place, no temporary files.
"$render" -o demo.wav --plot demo.png --set mode=Hard --set oversampling=8x > report.txt 2> err.txt \
    || fail "the demo render failed: $(cat err.txt)"
[ ! -s err.txt ] || fail "a short render wrote to stderr: $(cat err.txt)"
for field in "sample peak" "true peak" "integrated" "Loudness gained" "Oversampling  8x" "real time" "demo.png"; do
    grep -q "$field" report.txt || fail "the report lacks '$field'"
done
[ "$(ls -A | sort | tr '\n' ' ')" = "demo.png demo.wav err.txt junk.wav report.txt " ] || fail "unexpected files: $(ls -A)"
grep -q "appended after the input" report.txt || fail "the report does not say that the tail was appended"
soxi -V1 demo.wav | grep -q "32-bit Floating Point" || fail "the default output is not 32-bit float"
# The 32-bit float header is the standard one (extended fmt chunk, fact chunk): sox reads it
# without a warning.
sox -V2 demo.wav -n 2> sox.err || fail "sox cannot read the float output: $(cat sox.err)"
[ ! -s sox.err ] || fail "sox warns about the float output: $(cat sox.err)"
rm -f sox.err

"$render" demo.wav -o again.wav --format 24 --json > report.json || fail "the JSON render failed"
python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))
assert r["lengthSamples"] > 288000, r["lengthSamples"]
assert r["tailSamples"] > 0 and r["outputLengthSamples"] == r["lengthSamples"] + r["tailSamples"], r
assert r["outputFormat"] == "24-bit WAV", r["outputFormat"]
assert set(r["settings"]) == {p["id"] for p in r["hostParameters"]}, r["settings"]
assert {"power", "mode", "oversampling", "truePeak"} <= set(r["settings"]), r["settings"]
for side in ("inputLevels", "outputLevels"):
    assert set(r[side]) == {"samplePeakDbfs", "truePeakDbtp", "integratedLufs", "loudnessRangeLu"}, r[side]
' report.json || fail "the JSON report is incomplete"
soxi -V1 again.wav | grep -q "24-bit Signed Integer" || fail "--format 24 did not write 24-bit"
[ "$(soxi -V1 -s demo.wav)" -gt 288000 ] || fail "the demo render lacks the tail"
"$render" -o short.wav --no-tail > /dev/null || fail "the --no-tail render failed"
[ "$(soxi -V1 -s short.wav)" = "288000" ] || fail "--no-tail did not keep the input's 6 s at 48 kHz"
rm -f short.wav

# Output that is written over: the old file stays whole until the new one is complete.
cp again.wav keep.wav
expect_error 1 "must lie in" demo.wav -o keep.wav --set input=99
cmp -s again.wav keep.wav || fail "a failed render changed the existing output"

# A true peak above --max-true-peak: exit status 3, the report on stdout, one line on stderr, and
# the render kept for inspection.
"$render" -o loud.wav --max-true-peak -3 > loud.txt 2> loud.err
status=$?
[ "$status" -eq 3 ] || fail "a true peak over the limit exited $status, expected 3"
{ [ "$(wc -l < loud.err)" -eq 1 ] && grep -q "exceeds --max-true-peak -3.00 dBTP" loud.err; } || fail "the true-peak complaint is missing: $(cat loud.err)"
grep -q "True-peak limit  -3.00 dBTP: EXCEEDED" loud.txt || fail "the report does not show the exceeded limit"
[ -f loud.wav ] || fail "the render over the true-peak limit was not kept"
"$render" -o loud.wav --max-true-peak 0 > /dev/null 2> loud.err || fail "a true peak within the limit failed: $(cat loud.err)"
rm -f loud.wav loud.txt loud.err

# Several inputs, one of them unreadable: the others render, one bar, a table, status 1.
mkdir -p batch
cp demo.wav batch/a.wav
cp junk.wav batch/b.wav
cp again.wav batch/c.wav
"$render" batch -o rendered/ --target-lufs -12 > table.txt 2> batch.err
status=$?
[ "$status" -eq 1 ] || fail "a batch with a bad file exited $status, expected 1"
{ [ "$(wc -l < batch.err)" -eq 1 ] && grep -q "^brevalon-render: batch/b.wav: cannot read" batch.err; } || fail "the bad file was not reported on one line: $(cat batch.err)"
[ "$(ls rendered | tr '\n' ' ')" = "a-brevalon.wav c-brevalon.wav " ] || fail "the batch wrote: $(ls rendered)"
{ grep -q "2 of 3 rendered, 1 failed" table.txt && grep -q "FAILED: cannot read" table.txt; } || fail "the summary table is incomplete: $(cat table.txt)"
"$render" batch/a.wav batch/c.wav -o rendered/ --json > batch.json 2> batch.err || fail "a clean batch failed: $(cat batch.err)"
python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))
assert r["rendered"] == 2 and r["failed"] == 0, r
assert [x["error"] for x in r["renders"]] == [None, None], r
' batch.json || fail "the batch JSON is incomplete"
rm -rf batch rendered table.txt batch.err batch.json

# The LV2 bundle named is the one rendered, even with a copy of the same plug-in installed in the
# user's LV2 folder, where an LV2 host looks first. The installed copy here is broken, so loading
# it instead would fail.
if [ -n "$lv2_bundle" ]; then
    fake_home="$work/home"
    mkdir -p "$fake_home/.lv2"
    cp -r "$lv2_bundle" "$fake_home/.lv2/"
    for binary in "$fake_home"/.lv2/Brevalon.lv2/*.so; do
        echo "not a shared object" > "$binary"
    done
    HOME="$fake_home" "$render" --plugin "$lv2_bundle" -o lv2.wav --no-progress > lv2.txt 2> lv2.err \
        || fail "the LV2 bundle was not rendered with a copy installed: $(cat lv2.err)"
    grep -q "Processor     $lv2_bundle (LV2)" lv2.txt || fail "the report does not name the bundle rendered: $(grep Processor lv2.txt)"
    # And the installed copy, when named, is what loads: here it fails, and says so.
    HOME="$fake_home" "$render" --plugin "$fake_home/.lv2/Brevalon.lv2" -o lv2-installed.wav > /dev/null 2> lv2.err
    { [ $? -eq 1 ] && [ ! -f lv2-installed.wav ]; } || fail "the broken installed copy rendered"
    rm -rf "$fake_home" lv2.wav lv2.txt lv2.err
fi

[ "$failures" -eq 0 ] && echo "render_cli_test: all checks passed"
exit $((failures > 0))
