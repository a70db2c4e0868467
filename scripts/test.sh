#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under ctest (the format check is
# one of them); the GUI tests get a virtual X display with a window manager. Then the sanitiser
# runs: fuzzing, the hosted VST3 module under AddressSanitizer (in the fuzzers' build) and the
# concurrency tests under ThreadSanitizer.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

# Packages and the JUCE tree first, so that nothing below installs or unpacks beside another step.
bash "$BREVALON_ROOT/scripts/deps.sh" >/dev/null || step_failed "dependencies"

# The sanitiser builds (clang, JUCE included in each) are a quarter of a bare machine's run. They
# start here at the lowest priority and take only the cores the steps below leave idle: downloads,
# unpacking, configuring, the display and Wine tests. Their process group is their own, so a failed
# step stops them; their session is this one, where the priority counts against the steps below.
# The sanitiser steps at the end wait for them and find their builds ready, or build again in the
# foreground and report what failed.
mkdir -p "$BREVALON_BUILD_DIR"
sanitizer_log="$BREVALON_BUILD_DIR/sanitizer-builds.log"
set -m
(
    export BREVALON_BACKGROUND_BUILD=1
    bash "$BREVALON_ROOT/scripts/fuzz.sh" --build-only
    bash "$BREVALON_ROOT/scripts/asan.sh" --build-only
    bash "$BREVALON_ROOT/scripts/tsan.sh" --build-only
) >"$sanitizer_log" 2>&1 </dev/null &
sanitizer_builds=$!
set +m
trap 'kill -- -"$sanitizer_builds" 2>/dev/null || true' EXIT

bash "$BREVALON_ROOT/scripts/build.sh"
# The Windows build, whose tests (ctest label windows) run it under Wine.
bash "$BREVALON_ROOT/scripts/windows/build.sh"
bash "$BREVALON_ROOT/scripts/conformance/build-tools.sh" || step_failed "conformance tools" "the validator or pluginval did not build (see above)"

mkdir -p "$BREVALON_BUILD_DIR/test-home"
# shellcheck disable=SC2016 # the inner shell expands them
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    openbox >/dev/null 2>&1 &
    wm=$!
    ctest --test-dir "$1" --output-on-failure --timeout 900 -j 2
    status=$?
    kill $wm 2>/dev/null
    exit $status' _ "$BREVALON_BUILD_DIR" || step_failed "tests" "ctest reported failures (see above)"
wait "$sanitizer_builds" || echo "test.sh: the sanitiser builds beside the tests failed (log: $sanitizer_log); building again" >&2
bash "$BREVALON_ROOT/scripts/fuzz.sh" || step_failed "fuzz" "a fuzz target failed (see above)"
bash "$BREVALON_ROOT/scripts/asan.sh" || step_failed "asan" "the hosted VST3 module failed under AddressSanitizer (see above)"
bash "$BREVALON_ROOT/scripts/tsan.sh" || step_failed "tsan" "the concurrency tests failed under ThreadSanitizer (see above)"
echo "test.sh: all tests passed"
