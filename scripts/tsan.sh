#!/usr/bin/env bash
# Builds the concurrency tests with clang and ThreadSanitizer (JUCE and our library included) in
# their own build folder, only the targets they need, and runs them under a virtual display: host
# threads save and restore state while the message thread edits, undoes, redoes and loads presets
# and an audio thread runs blocks with automation. Any report from the sanitiser fails the run.
# BREVALON_RACE_SECONDS sets how long each race runs (default 10). --build-only stops after the
# build.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

tsan_build="$BREVALON_ROOT/build-tsan"
seconds="${BREVALON_RACE_SECONDS:-10}"

BREVALON_BUILD_DIR="$tsan_build" \
BREVALON_CMAKE_ARGS="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBREVALON_BUILD_TSAN=ON -DBREVALON_BUILD_TESTS=OFF -DBREVALON_BUILD_BENCHMARKS=OFF" \
    bash "$BREVALON_ROOT/scripts/build.sh" brevalon_concurrency_tests \
    || step_failed "build concurrency tests"
[ "${1:-}" != --build-only ] || exit 0

home="$tsan_build/test-home"
rm -rf "$home"
mkdir -p "$home"
log="$tsan_build/tsan.log"

if ! HOME="$home" BREVALON_RACE_SECONDS="$seconds" \
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 history_size=4" \
    xvfb-run -a -s "-screen 0 1280x800x24" "$tsan_build/tests/tsan/brevalon_concurrency_tests" >"$log" 2>&1; then
    tail -n 80 "$log" >&2
    step_failed "concurrency tests" "ThreadSanitizer or a test reported a failure (whole log in $log)"
fi

if grep -q "WARNING: ThreadSanitizer" "$log"; then
    grep -A 30 "WARNING: ThreadSanitizer" "$log" | head -n 80 >&2
    step_failed "concurrency tests" "ThreadSanitizer reported a race (whole log in $log)"
fi

echo "tsan.sh: $(grep -c '^\[       OK \]' "$log") concurrency tests clean under ThreadSanitizer (${seconds}s per race)"
