# Shared by the scripts: paths and the failure message that names the step.
BREVALON_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BREVALON_BUILD_DIR="${BREVALON_BUILD_DIR:-$BREVALON_ROOT/build}"
export CCACHE_BASEDIR="$BREVALON_ROOT"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"

step_failed() { echo "$(basename "$0"): step '$1' failed${2:+: $2}" >&2; exit 1; }
