# Shared by the scripts: paths and the failure message that names the step.
BREVALON_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BREVALON_BUILD_DIR="${BREVALON_BUILD_DIR:-$BREVALON_ROOT/build}"
# The clang build with the address and undefined-behaviour sanitisers and libFuzzer coverage,
# shared by the fuzzers (fuzz.sh) and the hosted module test (asan.sh), so JUCE is compiled once
# for both.
BREVALON_SANITIZER_BUILD_DIR="$BREVALON_ROOT/build-fuzz"
BREVALON_SANITIZER_CMAKE_ARGS="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBREVALON_BUILD_FUZZERS=ON -DBREVALON_BUILD_TESTS=OFF -DBREVALON_BUILD_BENCHMARKS=OFF"
export CCACHE_BASEDIR="$BREVALON_ROOT"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"

step_failed() { echo "$(basename "$0"): step '$1' failed${2:+: $2}" >&2; exit 1; }

# Installs those of the named Debian packages that are missing; the first argument names the step
# in the failure message.
install_missing_packages() {
    local step=$1
    shift
    local missing=() p sudo=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq >&2 || step_failed "apt-get update" "could not refresh the package lists"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2 \
        || step_failed "$step" "apt-get could not install: ${missing[*]}"
}
