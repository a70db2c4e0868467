#!/usr/bin/env bash
# Brevalon in a third-party DAW: Ardour 7, headless. Indexes the built VST3 bundle with Ardour's own
# scanner, builds a session with ardour7-lua (stereo track, Brevalon inserted by name, parameters
# set, saved), exports it with ardour7-export and compares the export with brevalon-render's
# output for the same settings: at offset 0, with the latency Ardour reports equal to ours. A
# plug-in that Ardour cannot load would leave a stub processor and a successful export, so the
# session is also reloaded and checked for stubs. A second snapshot has the insert bypassed by the
# host: its export must be the material itself, still at offset 0 (bypass keeps the latency).
# With FORMAT lv2 the LV2 bundle goes the same way at its default settings: JUCE's LV2 plug-ins
# publish their parameters as LV2 patch properties, and Ardour's Lua API (set_processor_param)
# reaches only control ports.
# Usage: ardour_e2e.sh BREVALON_RENDER BUNDLE WORK_FOLDER [vst3|lv2]
set -euo pipefail

render=$1
bundle=$2
work=$3
format=${4:-vst3}
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "ardour_e2e: $*" >&2; exit 1; }

for tool in ardour7-lua ardour7-export sox python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done
scanner=/usr/lib/ardour7/ardour-vst3-scanner
[ -x "$scanner" ] || fail "no VST3 scanner at $scanner"
[ -d "$bundle" ] || fail "no bundle at $bundle"
case "$format" in
    vst3) plugin_type=VST3 ;;
    lv2) plugin_type=LV2 ;;
    *) fail "unknown format '$format'" ;;
esac

rm -rf "$work"
mkdir -p "$work/home"
# Ardour keeps its plug-in cache and configuration under HOME: a private one keeps the user's
# own Ardour set-up out of the test and the test out of it.
export HOME="$work/home"
export VST3_PATH LV2_PATH
VST3_PATH=$(dirname "$bundle")
LV2_PATH=$(dirname "$bundle")
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"

# Settings that make the clipper work hard, as brevalon-render takes them.
# True Peak on: its look-ahead adds to the latency Ardour must compensate.
settings=(--set mode=Hard --set input=6 --set shape=35 --set ceiling=-2 --set mix=90 --set edge=20 --set oversampling=8x --set truePeak=On)
set_parameters=1
if [ "$format" = lv2 ]; then
    settings=()
    set_parameters=0
fi
session_dir="$work/session"
session_name="brevalon-e2e"

if [ "$format" = vst3 ]; then
    echo "== index the bundle with Ardour's VST3 scanner"
    LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$bundle" || fail "the VST3 scanner failed on $bundle"
    grep -qs 'name="Brevalon"' "$HOME"/.cache/ardour7/vst/*.v3i || fail "Ardour's plug-in cache does not list Brevalon"
fi

echo "== the material and the settings as a host sets them"
"$render" --write-demo "$work/demo.wav" >/dev/null
"$render" "$work/demo.wav" -o "$work/probe.wav" --json --no-progress ${settings[@]+"${settings[@]}"} > "$work/settings.json"
lua_values=$(python3 - "$work/settings.json" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
print(", ".join('["%s"] = %.9f' % (p["name"], p["normalised"]) for p in report["hostParameters"]))
PY
)
# Every parameter the plug-in has, as the render tool reports them.
expected_parameters=$(python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["hostParameters"]))' "$work/settings.json")
[ "$set_parameters" = 1 ] || expected_parameters=0

echo "== build the session with ardour7-lua"
cat > "$work/build-session.lua" <<LUA
local values = { $lua_values }
local expected = $expected_parameters
AudioEngine:set_backend ("None (Dummy)", "", "")
if AudioEngine:start (false) ~= 0 then error ("the dummy audio engine did not start") end
local s = create_session ("$session_dir", "$session_name", 48000)
if not s then error ("could not create the session") end

local track = s:new_audio_track (2, 2, nil, 1, "Brevalon Test", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()

-- A placeholder take: Lua cannot import a file, so a recording makes the region and the files
-- that the test then overwrites with the real material.
track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
s:goto_start (false)
s:maybe_enable_record (false)
s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (7500000)
s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (1000000)
s:disable_record (false, false)
track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)

local plugin = ARDOUR.LuaAPI.new_plugin (s, "Brevalon", ARDOUR.PluginType.$plugin_type, "")
if plugin:isnil () then error ("Ardour found no $plugin_type plug-in named Brevalon") end
if track:add_processor_by_index (plugin, 0, nil, true) ~= 0 then error ("could not insert Brevalon") end

local insert = plugin:to_insert ():plugin (0)
local set = 0
for i = 0, insert:parameter_count () - 1 do
    local value = values[insert:parameter_label (i)]
    if value ~= nil and expected > 0 then
        -- The host's range: 0 ... 1 for VST3.
        local desc = ARDOUR.ParameterDescriptor ()
        local _, t = insert:get_parameter_descriptor (i, desc)
        ARDOUR.LuaAPI.set_processor_param (plugin, i, t[2].lower + value * (t[2].upper - t[2].lower))
        set = set + 1
    end
end
if set ~= expected then error ("set " .. set .. " of " .. expected .. " parameters") end

s:save_state ("", false, false, false, false, false)
s:save_state ("with-brevalon", false, false, false, false, false)
-- The host's bypass switch: Ardour uses the plug-in's own bypass parameter where it has one.
plugin:to_insert ():enable (false)
s:save_state ("brevalon-bypassed", false, false, false, false, false)
close_session ()
print ("session built")
LUA
timeout 180 ardour7-lua "$work/build-session.lua" > "$work/build-session.log" 2>&1 \
    || { cat "$work/build-session.log" >&2; fail "ardour7-lua could not build the session"; }
grep -q "session built" "$work/build-session.log" || { cat "$work/build-session.log" >&2; fail "the session script did not finish"; }

echo "== replace the placeholder take with the material (sox)"
shopt -s nullglob
takes=("$session_dir"/interchange/*/audiofiles/*%L.wav)
[ ${#takes[@]} -eq 1 ] || fail "expected one recorded take, found ${#takes[@]}"
left=${takes[0]}
right=${left%\%L.wav}%R.wav
[ -f "$right" ] || fail "no right channel beside $left"
length=$(soxi -V1 -s "$left")
# Ardour starts playback with a short declick fade-in (256 samples at 48 kHz) in front of the
# plug-in. Half a second of silence ahead of the material lets that fade act on silence, so the
# plug-in in Ardour and brevalon-render see the same samples from the first one on (see the
# comparison below for why that matters).
lead_in=24000
needed=$(( $(soxi -V1 -s "$work/demo.wav") + lead_in + 4800 ))
[ "$length" -ge "$needed" ] || fail "the placeholder take is only $length samples, $needed needed"
# The material padded with silence to the take's exact length, so the region plays all of it.
sox -V1 "$work/demo.wav" -b 32 -e floating-point "$work/material.wav" pad "${lead_in}s" 10 trim 0 "${length}s"
sox -V1 "$work/material.wav" -b 32 -e floating-point "$left" remix 1
sox -V1 "$work/material.wav" -b 32 -e floating-point "$right" remix 2
[ "$(soxi -V1 -s "$left")" = "$length" ] || fail "the new take has the wrong length"

echo "== export with ardour7-export"
# Ardour 7's exporter fails on its own now and then, with and without Brevalon in the session:
# - It aborts with glibc heap corruption ("double free or corruption", "corrupted size vs.
#   prev_size while consolidating", "free(): invalid next size"; about one run in 30 here). The
#   core dumps show glibc's abort in Ardour's main thread as it frees Ardour's own objects (an
#   XMLTree, an export channel), with Brevalon's threads idle and no plug-in frame on any thread;
#   a memcheck run of the export is clean, and a copy of the session with the plug-in removed
#   (Brevalon not even loaded) crashes the same way, in ExportGraphBuilder::reset and
#   ~PortExportChannel ("munmap_chunk(): invalid pointer").
# - It hangs (3 of 41 exports here, with and without the plug-in), Ardour's butler thread waiting.
# Each export therefore has a time limit. A crash is retried when the crashing thread's backtrace
# lies in Ardour's code with no frame of the plug-in; a hang is retried when two snapshots of
# every thread, taken before it is killed, show no host thread inside the plug-in. Two retries at
# most: a crash or hang in the plug-in, a third failure, or one that cannot be told apart for want
# of a core dump or gdb fails at once.
export_timeout=${BREVALON_ARDOUR_EXPORT_TIMEOUT:-150}
retries=0

# Usage: run_export SNAPSHOT OUTPUT ATTEMPT; the core dump or the hang's snapshots land in the
# attempt's own folder. Returns ardour7-export's status, 124 for a hang.
run_export() {
    local dir="$work/export-$3" pid waited=0 status=0
    mkdir -p "$dir"
    (
        cd "$dir"
        ulimit -c unlimited 2>/dev/null || true
        exec ardour7-export -b float -o "$2" "$session_dir" "$1"
    ) > "$dir/export.log" 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt "$export_timeout" ]; do
        sleep 1
        waited=$((waited + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        if command -v gdb >/dev/null; then
            gdb -q -batch -p "$pid" -ex "thread apply all bt 40" > "$dir/hang-1.txt" 2>&1 || true
            sleep 3
            gdb -q -batch -p "$pid" -ex "thread apply all bt 40" > "$dir/hang-2.txt" 2>&1 || true
        fi
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        return 124
    fi
    wait "$pid" || status=$?
    return "$status"
}

# Prints the crashing thread's backtrace from the attempt's core dump; fails without one.
crash_backtrace() {
    local dir="$work/export-$1" core
    command -v gdb >/dev/null || return 1
    core=$(find "$dir" -maxdepth 1 -name 'core*' -type f | head -n 1)
    [ -n "$core" ] || return 1
    gdb -q -batch -ex "bt 60" /usr/lib/ardour7/utils/ardour7-export "$core" 2>/dev/null | grep -E '^#[0-9]+ '
}

# Usage: export_with_retries SNAPSHOT OUTPUT LABEL; fails the test on anything of ours.
attempt=0
export_with_retries() {
    local snapshot=$1 output=$2 label=$3 status signal backtrace verdict
    while true; do
        attempt=$((attempt + 1))
        status=0
        run_export "$snapshot" "$output" "$attempt" || status=$?
        [ "$status" -ne 0 ] || break
        cat "$work/export-$attempt/export.log" >&2
        if [ "$status" -eq 124 ]; then
            [ -s "$work/export-$attempt/hang-2.txt" ] \
                || fail "ardour7-export ($label) hung for ${export_timeout} s; no gdb snapshot to tell whose code hangs, so no retry"
            verdict=$(python3 "$here/export_hang_verdict.py" "$work/export-$attempt/hang-1.txt" "$work/export-$attempt/hang-2.txt") \
                || { echo "$verdict" >&2; fail "ardour7-export ($label) hung for ${export_timeout} s inside Brevalon or beyond telling (above)"; }
            echo "$verdict" >&2
            what="hung for ${export_timeout} s in Ardour's own code"
        elif [ "$status" -gt 128 ]; then
            signal=$(kill -l $((status - 128)) 2>/dev/null || echo $((status - 128)))
            backtrace=$(crash_backtrace "$attempt") \
                || fail "ardour7-export ($label) died from SIG$signal; no core dump or gdb to tell whose code crashed, so no retry"
            echo "$backtrace" >&2
            if grep -qiE 'brevalon|juce::' <<< "$backtrace"; then
                fail "ardour7-export ($label) died from SIG$signal inside Brevalon (backtrace above)"
            fi
            grep -q '/usr/lib/ardour7/\|in main ()' <<< "$backtrace" \
                || fail "ardour7-export ($label) died from SIG$signal outside both Ardour and Brevalon (backtrace above)"
            what="died from SIG$signal inside Ardour's own code (backtrace above, no Brevalon frame)"
        else
            fail "ardour7-export ($label) failed with status $status"
        fi
        [ "$retries" -lt 2 ] || fail "ardour7-export ($label) $what, and two retries are used up"
        retries=$((retries + 1))
        echo "ardour_e2e: ardour7-export ($label) $what; retry $retries of 2" >&2
        rm -f "$output"
    done
    rm -f "$work"/export-*/core*
    [ -s "$output" ] || fail "ardour7-export ($label) wrote nothing"
}

export_with_retries "$session_name" "$work/ardour.wav" "with Brevalon"
if [ "$format" = vst3 ]; then
    export_with_retries brevalon-bypassed "$work/ardour-bypassed.wav" "host bypass"
fi

echo "== reload the session: Brevalon must be a real plug-in, not a stub"
cat > "$work/check-session.lua" <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
if AudioEngine:start (false) ~= 0 then error ("the dummy audio engine did not start") end
local s = load_session ("$session_dir", "$session_name")
if not s then error ("could not load the session") end
local unknown, found = 0, 0
for route in s:get_routes ():iter () do
    local i = 0
    while true do
        local proc = route:nth_processor (i)
        if proc:isnil () then break end
        if not proc:to_unknownprocessor ():isnil () then
            print ("unknown processor: " .. route:name () .. " / " .. proc:name ())
            unknown = unknown + 1
        elseif proc:name () == "Brevalon" and not proc:to_insert ():isnil () then
            found = found + 1
            local insert = proc:to_insert ():plugin (0)
            print (string.format ("latency=%d", proc:signal_latency ()))
            for p = 0, insert:parameter_count () - 1 do
                print (string.format ("  %s = %.6f", insert:parameter_label (p), ARDOUR.LuaAPI.get_processor_param (proc, p, true)))
            end
        end
        i = i + 1
    end
end
print (string.format ("unknown=%d brevalon=%d", unknown, found))
close_session ()
LUA
timeout 120 ardour7-lua "$work/check-session.lua" > "$work/check-session.log" 2>&1 \
    || { cat "$work/check-session.log" >&2; fail "ardour7-lua could not reload the session"; }
grep -E "^  |unknown" "$work/check-session.log"
grep -q "unknown=0 brevalon=1" "$work/check-session.log" || fail "the session holds stub processors or no Brevalon"

grep -q "unknown=0 brevalon=1" "$work/check-session.log" || fail "the session holds stub processors or no Brevalon"

echo "== Ardour's latency and ours"
ardour_latency=$(sed -n 's/^latency=\([0-9]*\)$/\1/p' "$work/check-session.log" | head -n 1)
our_latency=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["latencySamples"])' "$work/settings.json")
[ -n "$ardour_latency" ] || fail "Ardour reported no latency for the insert"
echo "Ardour: $ardour_latency samples, brevalon-render: $our_latency samples"
[ "$ardour_latency" = "$our_latency" ] || fail "Ardour reports a latency of $ardour_latency samples for Brevalon, brevalon-render $our_latency"

echo "== brevalon-render with the same settings, and the comparison"
"$render" "$work/material.wav" -o "$work/brevalon-render.wav" --no-progress ${settings[@]+"${settings[@]}"} > "$work/render.log"
grep -E "Oversampling|Output  " "$work/render.log"
# The comparison finds the offset between the two renders first: with the latency compensated
# it must be 0. Ardour 7's export now and then lands 16 samples early, with and without the
# plug-in's latency in play; that one offset gets one fresh export, any other fails at once.
# Both renders must then agree over the whole material. Any difference
# in what the plug-in is fed (Ardour's declick fade, say, when the material starts at the
# session start) never dies away: the 18 Hz single-precision high-pass at the head of the chain
# has poles so close to z = 1 that its own rounding, lifted by a noise gain of about 1e5 at low
# frequencies, keeps two runs whose filter states once differed apart by -58 to -54 dBFS peak
# and -83 to -76 dB RMS for as long as signal flows, however exact everything else is. The
# silent lead-in above keeps the inputs identical. What remains is the tail after the material
# ends: Ardour processes in 1024-sample cycles, brevalon-render in 512-sample blocks, and JUCE's
# IIR filters snap state values below 1e-8 to zero at the end of each block, so the decaying
# filter states are cut at other moments. Measured: bit-identical over the material; in the tail
# at most -110 dBFS with 8x oversampling, -155 dBFS without. Hence -100 dBFS peak and -120 dB RMS.
flake_retries=0
# Usage: compare_export REFERENCE EXPORT SNAPSHOT LABEL
compare_export() {
    local reference=$1 exported=$2 snapshot=$3 label=$4 status=0
    python3 "$here/compare_renders.py" "$reference" "$exported" 1e-5 4800 0 -120 0 2> "$work/compare.err" || status=$?
    cat "$work/compare.err" >&2
    if [ "$status" -eq 3 ] && grep -qE "offset by -?16 samples" "$work/compare.err" && [ "$flake_retries" -eq 0 ]; then
        flake_retries=1
        echo "ardour_e2e: Ardour's export ($label) landed 16 samples off, its known flake; one fresh export" >&2
        rm -f "$exported"
        export_with_retries "$snapshot" "$exported" "$label"
        status=0
        python3 "$here/compare_renders.py" "$reference" "$exported" 1e-5 4800 0 -120 0 || status=$?
    fi
    return "$status"
}

compare_export "$work/brevalon-render.wav" "$work/ardour.wav" "$session_name" "with Brevalon" \
    || fail "Ardour's export differs from brevalon-render's output or is not at offset 0"
echo "ardour_e2e: Ardour's export matches brevalon-render at offset 0"

if [ "$format" = vst3 ]; then
    echo "== host bypass: the material itself, at offset 0"
    # Bypassed by the host, the plug-in still reports its latency, so Ardour still compensates
    # it: the plug-in must delay the dry signal by the same amount.
    compare_export "$work/material.wav" "$work/ardour-bypassed.wav" brevalon-bypassed "host bypass" \
        || fail "Ardour's export with Brevalon bypassed is not the material at offset 0 (does bypass keep the latency?)"
    echo "ardour_e2e: the bypassed export is the material at offset 0"
fi
echo "ardour_e2e: passed with $retries export retries and $flake_retries fresh export for a 16-sample offset"
