#!/usr/bin/env bash
# Brevalon's LV2 bundle in Audacity 3.2 (Debian's build, LV2 only), driven through Audacity's
# scripting pipe as a user's script would: import a WAV, select all, apply Brevalon, export a
# 32-bit float WAV; the export is compared with brevalon-render's output for the same material.
#
# What Audacity 3.2 can reach in the plug-in, and so what is applied here:
# - Its LV2 host sets only control ports. Brevalon's parameters are LV2 patch properties (JUCE's
#   LV2 wrapper), which Audacity's non-interactive path never sends, so a script applies the
#   plug-in at its defaults. The two input control ports are JUCE's "Enabled" (lv2:enabled) and
#   "Free Wheeling"; Audacity wants both, by their port names (not symbols), on every call.
# - Its preset list holds the LV2 presets in the bundle: the one program, named like the plug-in.
#   A script loads it with "Use Preset"; the state of an LV2 preset reaches the plug-in only through
#   Audacity's effect dialog, so the result must be the defaults' one.
# - Latency: Audacity reads the latency port only after processing starts, but in 3.2.4 it connects
#   that port to its own value and then again, with the other control ports, to a scratch value
#   (LV2Wrapper::ConnectControlPorts), so it always sees 0 and compensates nothing. The export is
#   therefore brevalon-render's output delayed by exactly the latency the plug-in reports (which
#   checks that report); its first samples are the oversampling filters' lead-in that
#   brevalon-render compensates away, and it keeps the input's length, so the last latency's worth
#   of output is cut.
# - Audacity's start-up scan validates new plug-ins in a second Audacity process that also loads
#   mod-script-pipe and makes the pipe anew, which leaves the first process waiting on a pipe nobody
#   can reach. A first start therefore only scans (as a user's first start does) and is stopped;
#   the second start, with nothing new to scan, serves the pipe.
#
# Audacity's own hangs and crashes are retried twice at most when gdb shows no plug-in code in the
# stuck threads or the crashing thread; anything else fails at once.
# Runs under the caller's X display (ctest under scripts/test.sh has one), or under its own
# xvfb-run with openbox when DISPLAY is unset.
# Usage: audacity_e2e.sh BREVALON_RENDER LV2_BUNDLE WORK_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/common.sh"

here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "audacity_e2e: $*" >&2; exit 1; }

[ $# -eq 3 ] || fail "usage: audacity_e2e.sh BREVALON_RENDER LV2_BUNDLE WORK_FOLDER"

if [ -z "${DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null || fail "no DISPLAY and no xvfb-run (scripts/deps.sh installs it)"
    # The inner script expands in the inner shell.
    # shellcheck disable=SC2016
    exec xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
        openbox >/dev/null 2>&1 &
        wm=$!
        status=0
        bash "$0" "$@" || status=$?
        kill "$wm" 2>/dev/null
        exit "$status"' "$0" "$@"
fi

render=$(realpath "$1")
bundle=$(realpath "$2")
work=$3
for tool in audacity python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done
module=/usr/lib/audacity/modules/mod-script-pipe.so
[ -f "$module" ] || fail "no scripting module at $module"
[ -f "$bundle/manifest.ttl" ] || fail "no LV2 bundle at $bundle"
plugin_uri=$(sed -n 's/^<\([^>]*\)>$/\1/p' "$bundle/manifest.ttl" | head -n 1)
[ -n "$plugin_uri" ] || fail "no plug-in URI in $bundle/manifest.ttl"
# Both FIFOs of the scripting pipe are named by user only: another Audacity of this user would
# answer in our place.
if pgrep -u "$(id -u)" -x audacity >/dev/null; then
    fail "another Audacity of this user is running; its scripting pipe would be shared"
fi

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
# A private HOME and configuration; only the built bundle on the LV2 path.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" LV2_PATH
LV2_PATH=$(dirname "$bundle")
config_dir="$XDG_CONFIG_HOME/audacity"
mkdir -p "$config_dir"
pipes=("/tmp/audacity_script_pipe.to.$(id -u)" "/tmp/audacity_script_pipe.from.$(id -u)")

# A fresh audacity.cfg: the scripting module enabled (Audacity enables a module only when path,
# status 1 and the module file's time all match; otherwise it asks), no welcome or update dialogs,
# 32-bit float tracks and WAV export (SF_FORMAT_WAV 0x10000, subtype float 6), the temporary
# project inside the work folder. The version keeps Audacity from migrating the file.
write_config() {
    local module_time
    module_time=$(date -d "@$(stat -c %Y "$module")" +%Y-%m-%dT%H:%M:%S)
    rm -rf "$work/temp"
    mkdir -p "$work/temp"
    cat > "$config_dir/audacity.cfg" <<CFG
[Version]
Major=3
Minor=2
Micro=4
[GUI]
ShowSplashScreen=0
[Update]
DefaultUpdatesChecking=0
UpdateNoticeShown=1
[SamplingRate]
DefaultProjectSampleFormatChoice=Format32BitFloat
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
[Directories]
TempDir=$work/temp
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$module_time
CFG
}

# Usage: stop_audacity PID; ends it and the plug-in scan processes it started.
stop_audacity() {
    local pid=$1 child
    for child in $(pgrep -P "$pid" || true); do
        kill -KILL "$child" 2>/dev/null || true
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# The registry's section for Brevalon, as Audacity's scan left it.
registry_entry() {
    python3 - "$config_dir/pluginregistry.cfg" "$plugin_uri" <<'PY'
import sys
section, found = [], False
for line in open(sys.argv[1], errors="replace"):
    line = line.rstrip("\n")
    if line.startswith("["):
        if found:
            break
        section = [line]
    else:
        section.append(line)
        found = found or line == "Path=" + sys.argv[2]
if found:
    print("\n".join(section))
PY
}

echo "== first start: Audacity's plug-in scan"
write_config
(cd "$work" && exec audacity) > "$work/scan.log" 2>&1 &
pid=$!
waited=0
until grep -qs "^Path=$plugin_uri\$" "$config_dir/pluginregistry.cfg"; do
    kill -0 "$pid" 2>/dev/null || { cat "$work/scan.log" >&2; fail "Audacity exited during its plug-in scan"; }
    [ "$waited" -lt 120 ] || { stop_audacity "$pid"; fail "Audacity's scan did not register Brevalon within 120 s"; }
    sleep 1
    waited=$((waited + 1))
done
# The scan's helper processes end once the registry is written.
while [ -n "$(pgrep -P "$pid" || true)" ] && [ "$waited" -lt 150 ]; do
    sleep 1
    waited=$((waited + 1))
done
sleep 1
stop_audacity "$pid"
entry=$(registry_entry)
echo "$entry" | grep -E '^(Name|Enabled|Valid|EffectType)='
grep -qx "Valid=1" <<< "$entry" \
    || fail "Audacity's scan could not instantiate Brevalon (Valid=0 in pluginregistry.cfg): it offers no Brevalon effect"
grep -qx "Enabled=1" <<< "$entry" || fail "Audacity registered Brevalon disabled"
grep -qx "EffectType=Process" <<< "$entry" || fail "Audacity does not see Brevalon as an audio effect"

echo "== the material and brevalon-render's output"
"$render" --write-demo "$work/material.wav" >/dev/null
"$render" "$work/material.wav" -o "$work/brevalon-render.wav" --no-tail --no-progress --json > "$work/render.json"
latency=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["latencySamples"])' "$work/render.json")
echo "brevalon-render: latency $latency samples"
[ "$latency" -gt 0 ] || fail "the default settings report no latency, so the offset below would check nothing"

# Each case starts from the material alone in the project.
cases=(default preset)
# The effect's parameters as Audacity's command line takes them: port names, every input port.
declare -A effect_arguments=(
    [default]='Enabled=1 "Free Wheeling=0"'
    [preset]='"Use Preset=Factory Preset:Brevalon"'
)
: > "$work/commands.txt"
for name in "${cases[@]}"; do
    cat >> "$work/commands.txt" <<CMD
SelectAll:
RemoveTracks:
Import2: Filename=$work/material.wav
SelectAll:
Brevalon: ${effect_arguments[$name]}
Export2: Filename=$work/audacity-$name.wav NumChannels=2
CMD
done

command_timeout=${BREVALON_AUDACITY_COMMAND_TIMEOUT:-120}
retries=0
attempt=0
# Usage: run_session; 0 when every command answered OK, else the pipe helper's status.
run_session() {
    local dir="$work/session-$attempt" status=0 waited=0
    mkdir -p "$dir"
    write_config
    rm -f "${pipes[@]}" "$work"/audacity-*.wav
    (
        cd "$dir"
        ulimit -c unlimited 2>/dev/null || true
        exec audacity
    ) > "$dir/audacity.log" 2>&1 &
    pid=$!
    # Audacity makes both FIFOs when the module starts.
    until [ -p "${pipes[0]}" ] && [ -p "${pipes[1]}" ]; do
        kill -0 "$pid" 2>/dev/null || break
        [ "$waited" -lt 60 ] || break
        sleep 1
        waited=$((waited + 1))
    done
    python3 "$here/audacity_pipe.py" "$pid" "$command_timeout" "$work/commands.txt" > "$dir/replies.txt" || status=$?
    cat "$dir/replies.txt"
    if [ "$status" -eq 124 ] && kill -0 "$pid" 2>/dev/null && command -v gdb >/dev/null; then
        gdb -q -batch -p "$pid" -ex "thread apply all bt 40" > "$dir/hang-1.txt" 2>&1 || true
        sleep 3
        gdb -q -batch -p "$pid" -ex "thread apply all bt 40" > "$dir/hang-2.txt" 2>&1 || true
    fi
    stop_audacity "$pid"
    return "$status"
}

echo "== second start: the cases through the scripting pipe"
while true; do
    attempt=$((attempt + 1))
    status=0
    run_session || status=$?
    [ "$status" -ne 0 ] || break
    dir="$work/session-$attempt"
    case "$status" in
        124)
            [ -s "$dir/hang-2.txt" ] || fail "Audacity gave no answer within ${command_timeout} s; no gdb snapshot to tell whose code hangs, so no retry"
            verdict=$(python3 "$here/export_hang_verdict.py" "$dir/hang-1.txt" "$dir/hang-2.txt") \
                || { echo "$verdict" >&2; fail "Audacity hangs inside Brevalon or beyond telling (above)"; }
            echo "$verdict" >&2
            what="hung in its own code"
            ;;
        125)
            core=$(find "$dir" -maxdepth 1 -name 'core*' -type f | head -n 1)
            if [ -z "$core" ] || ! command -v gdb >/dev/null; then
                fail "Audacity crashed; no core dump or gdb to tell whose code crashed, so no retry"
            fi
            backtrace=$(gdb -q -batch -ex "bt 60" "$(command -v audacity)" "$core" 2>/dev/null | grep -E '^#[0-9]+ ' || true)
            echo "$backtrace" >&2
            [ -n "$backtrace" ] || fail "Audacity crashed and its core dump shows no backtrace"
            if grep -qiE 'brevalon|juce::' <<< "$backtrace"; then
                fail "Audacity crashed inside Brevalon (backtrace above)"
            fi
            what="crashed in its own code (backtrace above, no Brevalon frame)"
            ;;
        *)
            fail "a scripting command failed (status $status; replies above, Audacity's output in $dir/audacity.log)"
            ;;
    esac
    [ "$retries" -lt 2 ] || fail "Audacity $what, and two retries are used up"
    retries=$((retries + 1))
    echo "audacity_e2e: Audacity $what; retry $retries of 2" >&2
done
rm -f "$work"/session-*/core*

# Usage: compare REFERENCE EXPORT LABEL; the export must be the reference delayed by the latency.
compare() {
    python3 "$here/compare_renders.py" "$1" "$2" 1e-5 4800 0 -120 "$latency" \
        || fail "Audacity's export ($3) is not the expected signal delayed by $latency samples (above)"
}

echo "== the exports"
for name in "${cases[@]}"; do
    [ -s "$work/audacity-$name.wav" ] || fail "Audacity wrote no export for '$name'"
done
# Audacity keeps the selection's length: no tail, and the delayed output's end is cut.
python3 - "$here" "$work/material.wav" "$work"/audacity-*.wav <<'PY' || fail "an export is not the material's length (above)"
import sys
sys.path.insert(0, sys.argv[1])
from compare_renders import read_wav
_, material = read_wav(sys.argv[2])
bad = 0
for path in sys.argv[3:]:
    _, channels = read_wav(path)
    print(f"{path}: {len(channels[0])} samples, the material {len(material[0])}")
    bad += len(channels[0]) != len(material[0])
sys.exit(1 if bad else 0)
PY
compare "$work/brevalon-render.wav" "$work/audacity-default.wav" "defaults"
compare "$work/brevalon-render.wav" "$work/audacity-preset.wav" "preset 'Brevalon'"
echo "audacity_e2e: passed with $retries retries; each export is brevalon-render's output delayed by $latency samples"
