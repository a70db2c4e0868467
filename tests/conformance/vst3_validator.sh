#!/usr/bin/env bash
# The VST3 SDK's validator, extensive mode (-e), on a built bundle: it must exit 0 and its result
# line must report passed tests and no failed one.
# Usage: vst3_validator.sh TOOLS_ENV BUNDLE LOG [WINDOWS_BUILD]
# With WINDOWS_BUILD, the Windows validator runs under Wine in that build's prefix (the wine_prefix
# fixture) on the Windows bundle.
set -euo pipefail
TOOLS_ENV=$1 BUNDLE=$2 LOG=$3 WINDOWS_BUILD=${4:-}
# shellcheck source=tools.sh source-path=SCRIPTDIR
source "$(dirname "$0")/tools.sh"

[ -d "$BUNDLE" ] || fail "no bundle at $BUNDLE"
mkdir -p "$(dirname "$LOG")"
status=0
if [ -n "$WINDOWS_BUILD" ]; then
    need_tool "$VALIDATOR_EXE" "the Windows validator"
    # shellcheck source=../windows/wine-env.sh source-path=SCRIPTDIR
    source "$(dirname "$0")/../windows/wine-env.sh"
    # Wine writes CRLF line ends.
    wine_run "$VALIDATOR_EXE" -e "$(winpath "$BUNDLE")" 2>&1 | tr -d '\r' > "$LOG" || status=$?
else
    need_tool "$VALIDATOR" "the validator"
    "$VALIDATOR" -e "$BUNDLE" > "$LOG" 2>&1 || status=$?
fi

# The failed checks, so that the test's output says what went wrong without the whole log.
grep -E -B 3 '\[(Failed|Error)\]|^ERROR|failed *:' "$LOG" | tail -n 60 || true
result=$(grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed' "$LOG" | tail -n 1 || true)
echo "${result:-no result line} (exit status $status; full output: $LOG)"
[ -n "$result" ] || fail "the validator printed no result line"
[ "$status" -eq 0 ] || fail "the validator exited with status $status"
[[ $result =~ ^Result:\ ([0-9]+)\ tests\ passed,\ 0\ tests\ failed$ ]] || fail "the validator reports failed tests"
[ "${BASH_REMATCH[1]}" -gt 0 ] || fail "the validator ran no test"
