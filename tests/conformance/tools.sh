# shellcheck shell=bash
# Sourced by the conformance tests: the tools' paths that scripts/conformance/build-tools.sh wrote,
# and the checks every tool's run shares. Expects TOOLS_ENV (that file) to be set.

fail() { echo "$(basename "$0"): $*" >&2; exit 1; }

[ -f "$TOOLS_ENV" ] || fail "no $TOOLS_ENV: build the tools first (bash scripts/conformance/build-tools.sh)"
# shellcheck source=/dev/null
source "$TOOLS_ENV"

# need_tool PATH WHAT: the tool must be built; an empty path means the Windows tools were left out.
need_tool() {
    if [ -z "$1" ] || [ ! -x "$1" ]; then
        fail "$2 is not built (bash scripts/conformance/build-tools.sh; $TOOLS_ENV)"
    fi
}
