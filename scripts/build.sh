#!/usr/bin/env bash
# Installs what is missing, configures and builds (Release). Extra arguments name targets to build.
# BREVALON_BACKGROUND_BUILD=1 builds at the lowest priority without waiting for the machine's build
# lock: for a build that only fills the cores the foreground leaves idle, into a folder no other
# build uses meanwhile (scripts/test.sh prepares the sanitiser builds so while the tests run).
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

juce_dir=$(bash "$BREVALON_ROOT/scripts/deps.sh" | tail -n 1) || step_failed "dependencies"

if [ "${BREVALON_BACKGROUND_BUILD:-0}" = 1 ]; then
    renice -n 19 -p $$ >/dev/null
else
    hold_build_lock
fi

# JUCE builds its helper tool in a build of its own, which cmake refuses to reuse once the folder
# points at another JUCE tree (a new patch set): that helper build starts over.
juce_tools="$BREVALON_BUILD_DIR/juce/tools"
if [ -f "$juce_tools/CMakeCache.txt" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$juce_dir" "$juce_tools/CMakeCache.txt"; then
    rm -rf "$juce_tools"
fi

# shellcheck disable=SC2086 # BREVALON_CMAKE_ARGS holds several arguments
cmake -S "$BREVALON_ROOT" -B "$BREVALON_BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DBREVALON_JUCE_DIR="$juce_dir" ${BREVALON_CMAKE_ARGS:-} >/dev/null \
    || step_failed "configure" "cmake could not configure $BREVALON_BUILD_DIR"

targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$BREVALON_BUILD_DIR" "${targets[@]}" || step_failed "build" "compilation failed (see above)"
