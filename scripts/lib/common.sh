# shellcheck shell=bash
# Shared by the scripts: paths, the failure message that names the step, the machine's build lock,
# the Debian packages a script needs and where a build folder keeps the plug-in's bundles.
BREVALON_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BREVALON_BUILD_DIR="${BREVALON_BUILD_DIR:-$BREVALON_ROOT/build}"
# The clang build with the address and undefined-behaviour sanitisers and libFuzzer coverage,
# shared by the fuzzers (fuzz.sh) and the hosted module test (asan.sh), so JUCE is compiled once
# for both.
# shellcheck disable=SC2034 # read by the scripts that source this file
BREVALON_SANITIZER_BUILD_DIR="$BREVALON_ROOT/build-fuzz"
# shellcheck disable=SC2034
BREVALON_SANITIZER_CMAKE_ARGS="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBREVALON_BUILD_FUZZERS=ON -DBREVALON_BUILD_TESTS=OFF -DBREVALON_BUILD_BENCHMARKS=OFF"
export CCACHE_BASEDIR="$BREVALON_ROOT"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Our targets compile with a precompiled header: ccache caches those compilations only when told
# that the header's build time and its recorded macros may differ between builds.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
# Objects with debug information (JUCE's helper tool, the sanitiser builds) are shared between
# build folders rather than compiled once per folder; their recorded build folder may then name
# another checkout's, which only a debugger looking for relative paths would notice.
export CCACHE_NOHASHDIR=1

step_failed() { echo "$(basename "$0"): step '$1' failed${2:+: $2}" >&2; exit 1; }

# One build or measurement at a time on this machine: two cores shared by parallel builds would
# make both slow and every timing noisy. Takes the machine-wide lock on file descriptor 9 and waits
# for it; it is let go when the script exits, or earlier with release_build_lock.
hold_build_lock() {
    exec 9> "${TMPDIR:-/tmp}/brevalon-build.lock"
    flock 9
}

release_build_lock() { flock -u 9; }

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
    echo "$(basename "$0"): installing ${missing[*]}" >&2
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq >&2 || step_failed "apt-get update" "could not refresh the package lists"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2 \
        || step_failed "$step" "apt-get could not install: ${missing[*]}"
}

# bundle_path FORMAT [BUILD_DIR]: the plug-in's VST3 or LV2 bundle as a Release build in BUILD_DIR
# (default the Linux build) leaves it; cmake/BrevalonPlugin.cmake names the same place.
bundle_path() {
    local format=$1 build=${2:-$BREVALON_BUILD_DIR}
    case "$format" in
        VST3) echo "$build/Brevalon_artefacts/Release/VST3/Brevalon.vst3" ;;
        LV2) echo "$build/Brevalon_artefacts/Release/LV2/Brevalon.lv2" ;;
        *) step_failed "name the $format bundle" "no such plug-in format" ;;
    esac
}

# product_value NAME [BUILD_DIR]: the product's VERSION, MAKER, COPYRIGHT or SUPPORT_URL as the
# configured build in BUILD_DIR (default the Linux build) declares it (product.env, written by
# CMakeLists.txt from the project's one declaration).
product_value() {
    local name=$1 build=${2:-$BREVALON_BUILD_DIR} value
    value=$(sed -n "s/^$name=//p" "$build/product.env" 2>/dev/null)
    [ -n "$value" ] || step_failed "read the product's $name" "no $name in $build/product.env: configure $build first"
    printf '%s\n' "$value"
}
