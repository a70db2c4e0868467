#!/usr/bin/env bash
# brevalon-render as a user meets it: exit status, one-line errors on stderr, nothing left behind
# after a failure, the report and its JSON form, and the plot.
# Usage: render_cli_test.sh BREVALON_RENDER WORK_FOLDER
set -uo pipefail

render=$1
work=$2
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

# A good render: report on stdout, the file and the plot in place, no temporary files.
"$render" -o demo.wav --plot demo.png --set mode=Hard --set oversampling=8x > report.txt 2> err.txt \
    || fail "the demo render failed: $(cat err.txt)"
[ ! -s err.txt ] || fail "a short render wrote to stderr: $(cat err.txt)"
for field in "sample peak" "true peak" "integrated" "Loudness gained" "Oversampling  8x" "real time" "demo.png"; do
    grep -q "$field" report.txt || fail "the report lacks '$field'"
done
[ "$(ls -A | sort | tr '\n' ' ')" = "demo.png demo.wav err.txt junk.wav report.txt " ] || fail "unexpected files: $(ls -A)"
[ "$(soxi -V1 -s demo.wav)" = "288000" ] || fail "the demo render is not 6 s at 48 kHz"
soxi -V1 demo.wav | grep -q "32-bit Floating Point" || fail "the default output is not 32-bit float"

"$render" demo.wav -o again.wav --format 24 --json > report.json || fail "the JSON render failed"
python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))
assert r["lengthSamples"] == 288000, r["lengthSamples"]
assert r["outputFormat"] == "24-bit WAV", r["outputFormat"]
assert set(r["settings"]) == {"power", "mode", "input", "shape", "ceiling", "output", "master", "mix", "edge", "lowProtect", "oversampling"}
for side in ("inputLevels", "outputLevels"):
    assert set(r[side]) == {"samplePeakDbfs", "truePeakDbtp", "integratedLufs"}, r[side]
' report.json || fail "the JSON report is incomplete"
soxi -V1 again.wav | grep -q "24-bit Signed Integer" || fail "--format 24 did not write 24-bit"

# Output that is written over: the old file stays whole until the new one is complete.
cp again.wav keep.wav
expect_error 1 "must lie in" demo.wav -o keep.wav --set input=99
cmp -s again.wav keep.wav || fail "a failed render changed the existing output"

[ "$failures" -eq 0 ] && echo "render_cli_test: all checks passed"
exit $((failures > 0))
