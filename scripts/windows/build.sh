#!/usr/bin/env bash
# Cross-builds the Windows x64 VST3 and the Windows builds of the probe, the render tool, the
# picture tool and the test helper into build/windows (Release), writes the bundle's
# moduleinfo.json with JUCE's helper under Wine, and packages the bundle into build/dist: a zip, a
# setup program and the module's debug symbols (scripts/windows/package.sh).
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"

win_deps=$(bash "$BREVALON_ROOT/scripts/windows/deps.sh" | tail -n 1) || step_failed "Windows dependencies"
WINDOWS_BUILD="$BREVALON_BUILD_DIR/windows"

hold_build_lock

cmake -S "$BREVALON_ROOT" -B "$WINDOWS_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$BREVALON_ROOT/cmake/MinGW64Toolchain.cmake" -DBREVALON_WINDOWS_DEPS="$win_deps" \
    -DBREVALON_JUCE_DIR="$win_deps/juce" -DBREVALON_BUILD_TESTS=OFF -DBREVALON_BUILD_BENCHMARKS=OFF >/dev/null \
    || step_failed "configure Windows" "cmake could not configure $WINDOWS_BUILD"

targets=(Brevalon_VST3 brevalon-probe brevalon-render brevalon-picture brevalon-userdata-check brevalon-lock-file juce_vst3_helper)
args=()
for t in "${targets[@]}"; do args+=(--target "$t"); done
cmake --build "$WINDOWS_BUILD" -j 2 "${args[@]}" || step_failed "build Windows" "cross compilation failed (see above)"

# moduleinfo.json lets hosts list the plug-in without loading it; JUCE's helper loads the module
# to write it, so it runs under Wine, and only when the module changed.
bundle=$(bundle_path VST3 "$WINDOWS_BUILD")
manifest="$bundle/Contents/Resources/moduleinfo.json"
if [ ! -f "$manifest" ] || [ "$bundle/Contents/x86_64-win/Brevalon.vst3" -nt "$manifest" ]; then
    bash "$BREVALON_ROOT/tests/windows/wine_prefix.sh" "$WINDOWS_BUILD" >/dev/null || step_failed "Wine prefix"
    source "$BREVALON_ROOT/tests/windows/wine-env.sh"
    mkdir -p "$bundle/Contents/Resources"
    version=$(product_value VERSION "$WINDOWS_BUILD")
    # The bundle's path with forward slashes, as JUCE's own build passes it: the VST3 SDK names the
    # module after the part of the path behind the last '/', and with backslashes only it would
    # write an empty "Name".
    wine_run "$WINDOWS_BUILD/juce_vst3_helper.exe" -create -version "$version" -path "Z:$bundle" \
        -output "$(winpath "$manifest")" >/dev/null || step_failed "moduleinfo.json" "JUCE's helper failed under Wine"
fi

# The zip and the setup hold a stripped copy of the bundle; the one above stays as the tests use it.
bash "$BREVALON_ROOT/scripts/windows/package.sh" "$WINDOWS_BUILD" "$BREVALON_BUILD_DIR/dist" \
    || step_failed "package the Windows bundle"
