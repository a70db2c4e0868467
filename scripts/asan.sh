#!/usr/bin/env bash
# Builds the VST3 module and its hosted test in the sanitiser build the fuzzers use (address and
# undefined-behaviour sanitisers, JUCE included) and runs the test: the module is loaded through
# JUCE's hosting, fed blocks of the prepared size and longer ones, and any heap overrun or other
# report from the sanitisers fails the run with the faulting line. --build-only stops after the
# build.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

build="$BREVALON_SANITIZER_BUILD_DIR"
BREVALON_BUILD_DIR="$build" BREVALON_CMAKE_ARGS="$BREVALON_SANITIZER_CMAKE_ARGS" \
    bash "$BREVALON_ROOT/scripts/build.sh" brevalon_hosted_asan_tests \
    || step_failed "build the hosted test"
[ "${1:-}" != --build-only ] || exit 0

home="$build/asan-home"
rm -rf "$home"
mkdir -p "$home"
log="$build/asan.log"

hold_build_lock
if ! HOME="$home" ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
    "$build/tests/asan/brevalon_hosted_asan_tests" >"$log" 2>&1; then
    grep -A 40 "ERROR: AddressSanitizer\|runtime error:" "$log" | head -n 60 >&2 || tail -n 60 "$log" >&2
    step_failed "hosted test" "a sanitiser or the test reported a failure (whole log in $log)"
fi
echo "asan.sh: $(grep -c '^\[       OK \]' "$log") hosted tests of the VST3 module clean under AddressSanitizer"
