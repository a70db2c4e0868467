#!/usr/bin/env bash
# Builds the plug-in makers' conformance tools from the read-only third-party sources into a cache
# outside the repository, and writes where they are to $BREVALON_BUILD_DIR/conformance/tools.env,
# which the conformance tests (tests/conformance, ctest label conformance) read:
#   VALIDATOR          the VST3 SDK's validator (Linux)
#   PLUGINVAL          pluginval (Linux), against the Linux build's patched JUCE tree
#   VALIDATOR_EXE      the validator cross-built for Windows x64 with MinGW-w64, run under Wine
#   PLUGINVAL_EXE      pluginval cross-built for Windows x64 against the MinGW JUCE copy
# The Windows tools are built only while the Linux build runs the Windows tests (BREVALON_WINDOWS_TESTS).
# The tools live in <cache>/conformance/<key>, where the key is a digest of the third-party folder,
# the repository's patches/ (the JUCE trees the tools are built against), the recipes here and the
# cross toolchain file: a warm machine finds them ready and returns in seconds; a changed input
# makes a new folder, and ccache (with the key folder as its base) keeps the recompilation short.
# Only the tools' own targets are built, one build at a time under the machine's build lock.
# Takes no options. BREVALON_THIRD_PARTY names another third-party folder.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"

THIRD_PARTY="${BREVALON_THIRD_PARTY:-/work/shared/third_party}"
CACHE_ROOT="${BREVALON_CACHE:-$HOME/.cache/brevalon}"
HERE="$BREVALON_ROOT/scripts/conformance"
TOOLS_ENV="$BREVALON_BUILD_DIR/conformance/tools.env"

say() { echo "conformance tools: $*" >&2; }

if [ ! -f "$THIRD_PARTY/pluginval-1.0.3-wrapper.cmake" ] || [ ! -d "$THIRD_PARTY/vst3sdk-3.7.14" ]; then
    step_failed "third-party sources" "$THIRD_PARTY holds no tool sources (BREVALON_THIRD_PARTY names another folder)"
fi

juce_dir=$(bash "$BREVALON_ROOT/scripts/deps.sh" | tail -n 1) || step_failed "dependencies"
windows=1
if grep -qx 'BREVALON_WINDOWS_TESTS:BOOL=OFF' "$BREVALON_BUILD_DIR/CMakeCache.txt" 2>/dev/null; then
    windows=0
fi
win_deps=""
if [ "$windows" = 1 ]; then
    win_deps=$(bash "$BREVALON_ROOT/scripts/windows/deps.sh" | tail -n 1) || step_failed "Windows dependencies"
fi

# Every file's digest under its relative path, so a renamed or moved file counts as a change.
folder_digests() { (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum); }
key=$( {
    folder_digests "$THIRD_PARTY"
    folder_digests "$BREVALON_ROOT/patches"
    folder_digests "$HERE"
    sha256sum < "$BREVALON_ROOT/cmake/MinGW64Toolchain.cmake"
    basename "$juce_dir"
} | sha256sum | cut -c1-16)
CONF_ROOT="$CACHE_ROOT/conformance"
OUT="$CONF_ROOT/$key"
mkdir -p "$OUT" "$(dirname "$TOOLS_ENV")"

# Paths inside the key folder reach ccache relative to the build folder, so a new key still hits
# the objects of the old one; the sources and JUCE trees keep their absolute paths. JUCE builds its
# helper with debug information, which would otherwise tie its objects to the build folder.
export CCACHE_BASEDIR="$OUT" CCACHE_NOHASHDIR=1
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# pluginval compiles every JUCE module it hosts with. Unoptimised (-O0) they compile in a fraction
# of -O3's time (30 % under -O1's); a validation run's time goes to the plug-in's own code, which is
# built as it ships. The Windows build stays at -O1: MinGW's linker was still busy after seven minutes
# with the unoptimised objects' many more sections (the whole -O1 build takes about five).
light=(-DCMAKE_C_FLAGS_RELEASE="-O0 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O0 -DNDEBUG")
light_windows=(-DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG")

# build_tool NAME PRODUCT FUNCTION: runs FUNCTION (which configures and builds into $OUT/NAME,
# logging to $OUT/NAME.log) unless PRODUCT, relative to $OUT/NAME, is already there and stamped.
# Sets built to the product's path.
built=""
build_tool() {
    local name=$1 product=$2 recipe=$3
    local dir="$OUT/$name"
    built="$dir/$product"
    [ -f "$dir/.brevalon-ready" ] && [ -x "$built" ] && return 0
    # One build at a time on this machine; the lock is let go between tools, so a build waiting
    # meanwhile does not wait for all four. Another checkout may have built the tool meanwhile.
    hold_build_lock
    if [ ! -f "$dir/.brevalon-ready" ] || [ ! -x "$built" ]; then
        say "building $name (log: $OUT/$name.log)"
        local start=$SECONDS
        rm -rf "$dir"
        mkdir -p "$dir"
        "$recipe" "$dir" > "$OUT/$name.log" 2>&1 || { tail -n 30 "$OUT/$name.log" >&2; step_failed "build $name" "see $OUT/$name.log"; }
        [ -x "$built" ] || step_failed "build $name" "no $product after the build"
        touch "$dir/.brevalon-ready"
        say "$name built in $((SECONDS - start)) s"
    fi
    release_build_lock
}

sdk_options=(-DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF
    -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF -DSMTG_RUN_VST_VALIDATOR=OFF)

linux_validator() {
    cmake -S "$THIRD_PARTY/vst3sdk-3.7.14" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${sdk_options[@]}"
    ninja -C "$1" -j 2 validator
}

linux_pluginval() {
    mkdir -p "$1/wrapper"
    cp "$THIRD_PARTY/pluginval-1.0.3-wrapper.cmake" "$1/wrapper/CMakeLists.txt"
    CMAKE_BUILD_PARALLEL_LEVEL=2 cmake -S "$1/wrapper" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${light[@]}" \
        -DJUCE_TREE="$juce_dir" -DPLUGINVAL_SRC="$THIRD_PARTY/pluginval-1.0.3"
    ninja -C "$1" -j 2 pluginval
}

# The SDK copy with MinGW's aligned allocation; made once per key, beside the build folders.
windows_sdk() {
    local sdk="$OUT/vst3sdk-mingw"
    [ -f "$sdk/.brevalon-ready" ] && { echo "$sdk"; return 0; }
    rm -rf "$sdk"
    cp -r "$THIRD_PARTY/vst3sdk-3.7.14" "$sdk.tmp"
    chmod -R u+w "$sdk.tmp"
    patch -d "$sdk.tmp" -p1 --forward --quiet < "$THIRD_PARTY/windows-validator/vst3sdk-3.7.14-mingw-alignedalloc.patch" >&2
    touch "$sdk.tmp/.brevalon-ready"
    mv -T "$sdk.tmp" "$sdk"
    echo "$sdk"
}

windows_validator() {
    local sdk
    sdk=$(windows_sdk)
    local wv="$THIRD_PARTY/windows-validator"
    cmake -S "$wv" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$wv/toolchain-mingw-w64-x86_64.cmake" -DVST3_SDK_ROOT="$sdk" "${sdk_options[@]}" \
        -DSMTG_CREATE_MODULE_INFO=OFF -DSMTG_CREATE_PLUGIN_LINK=OFF
    # The shim stands in for Windows' attrib in the SDK's post-build step.
    PATH="$wv/shim:$PATH" ninja -C "$1" -j 2 validator
}

windows_pluginval() {
    mkdir -p "$1/wrapper"
    cp "$HERE/pluginval-windows.cmake" "$1/wrapper/CMakeLists.txt"
    CMAKE_BUILD_PARALLEL_LEVEL=2 cmake -S "$1/wrapper" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${light_windows[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$BREVALON_ROOT/cmake/MinGW64Toolchain.cmake" -DBREVALON_WINDOWS_DEPS="$win_deps" \
        -DJUCE_TREE="$win_deps/juce" -DPLUGINVAL_SRC="$THIRD_PARTY/pluginval-1.0.3"
    ninja -C "$1" -j 2 pluginval
}

build_tool validator-linux bin/Release/validator linux_validator
validator=$built
build_tool pluginval-linux pluginval/pluginval_artefacts/Release/pluginval linux_pluginval
pluginval=$built
validator_exe=""
pluginval_exe=""
if [ "$windows" = 1 ]; then
    build_tool validator-windows bin/validator.exe windows_validator
    validator_exe=$built
    build_tool pluginval-windows pluginval/pluginval_artefacts/Release/pluginval.exe windows_pluginval
    pluginval_exe=$built
fi

# Older keys' tools are superseded once this one's are complete.
for old in "$CONF_ROOT"/*; do
    [ "$old" = "$OUT" ] || rm -rf "$old"
done

printf 'VALIDATOR=%q\nPLUGINVAL=%q\nVALIDATOR_EXE=%q\nPLUGINVAL_EXE=%q\n' \
    "$validator" "$pluginval" "$validator_exe" "$pluginval_exe" > "$TOOLS_ENV"
say "ready in $OUT"
