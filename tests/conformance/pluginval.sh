#!/usr/bin/env bash
# pluginval at its highest strictness on a built bundle, in its own process with the given random
# seed and an empty HOME (no settings or plug-in lists from an earlier run): it must exit 0 and
# report SUCCESS, with no failed test.
# Usage: pluginval.sh TOOLS_ENV BUNDLE WORK SEED [WINDOWS_BUILD [EXTRA_OPTION...]]
# With WINDOWS_BUILD, the Windows pluginval runs under Wine in that build's prefix (the wine_prefix
# fixture) on the Windows bundle.
set -euo pipefail
TOOLS_ENV=$1 BUNDLE=$2 WORK=$3 SEED=$4 WINDOWS_BUILD=${5:-}
extra=("${@:6}")
# shellcheck source=tools.sh source-path=SCRIPTDIR
source "$(dirname "$0")/tools.sh"

[ -e "$BUNDLE" ] || fail "no bundle at $BUNDLE"
rm -rf "$WORK"
mkdir -p "$WORK/home"
LOG="$WORK/pluginval.log"
# No option may come from the environment (pluginval reads e.g. SKIP_GUI_TESTS=1 as its option).
unset STRICTNESS_LEVEL RANDOM_SEED TIMEOUT_MS SKIP_GUI_TESTS REPEAT RANDOMISE DATA_FILE DISABLED_TESTS \
    SAMPLE_RATES BLOCK_SIZES VST3VALIDATOR VALIDATE_IN_PROCESS OUTPUT_DIR VERBOSE
options=(--strictness-level 10 --validate-in-process --random-seed "$SEED" --timeout-ms 120000 "${extra[@]}")
status=0
if [ -n "$WINDOWS_BUILD" ]; then
    need_tool "$PLUGINVAL_EXE" "the Windows pluginval"
    # shellcheck source=../windows/wine-env.sh source-path=SCRIPTDIR
    source "$(dirname "$0")/../windows/wine-env.sh"
    # A crash ends the run at once instead of waiting in Wine's debugger.
    export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d"
    HOME="$WORK/home" timeout 600 wine "$PLUGINVAL_EXE" "${options[@]}" --validate "$(winpath "$BUNDLE")" 2>&1 \
        | tr -d '\r' > "$LOG" || status=$?
else
    need_tool "$PLUGINVAL" "pluginval"
    HOME="$WORK/home" "$PLUGINVAL" "${options[@]}" --validate "$BUNDLE" > "$LOG" 2>&1 || status=$?
fi

# JUCE's test runner marks each failed expectation with "!!! Test"; pluginval ends with SUCCESS or
# FAILURE, or "*** FAILED" when it stopped (a crash or a timeout).
grep -E -B 2 -A 2 '^!!! Test|\*\*\* FAILED' "$LOG" | tail -n 60 || true
result=$(grep -xE 'SUCCESS|FAILURE|\*\*\* FAILED.*' "$LOG" | tail -n 1 || true)
echo "${result:-no result line} (seed $SEED, exit status $status; full output: $LOG)"
[ "$status" -eq 0 ] || fail "pluginval exited with status $status"
[ "$result" = "SUCCESS" ] || fail "pluginval did not report SUCCESS"
! grep -qE '^!!! Test|\*\*\* FAILED' "$LOG" || fail "pluginval reports a failed test"
grep -q '^Starting tests in: pluginval / ' "$LOG" || fail "pluginval ran no test"
