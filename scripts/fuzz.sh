#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitisers) in their own
# build folder and runs each of them for a bounded time, seeded with state blobs, preset files and
# settings files that the plug-in itself wrote, whole and cut short. Inputs go up to the 1 MiB
# size cap, and any input that takes over a second counts as a failure (each must be decided in
# milliseconds). BREVALON_FUZZ_SECONDS sets the time per target (default 30). --build-only stops
# after the build.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

fuzz_build="$BREVALON_SANITIZER_BUILD_DIR"
seconds="${BREVALON_FUZZ_SECONDS:-30}"

BREVALON_BUILD_DIR="$fuzz_build" \
BREVALON_CMAKE_ARGS="$BREVALON_SANITIZER_CMAKE_ARGS" \
    bash "$BREVALON_ROOT/scripts/build.sh" StateBlobFuzzer PresetFileFuzzer SettingsFileFuzzer brevalon-fuzz-seeds \
    || step_failed "build fuzzers"
[ "${1:-}" != --build-only ] || exit 0

# Inputs that once failed live in tests/fuzz/regressions and are replayed by every run.
# Everything a run writes stays in here, the scratch HOME (presets folder) included.
work="$fuzz_build/run"
rm -rf "$work"
mkdir -p "$work/home" "$work/artifacts"

HOME="$work/home" "$fuzz_build/tests/fuzz/brevalon-fuzz-seeds" "$work/corpus-state" "$work/corpus-preset" "$work/corpus-settings" >/dev/null \
    || step_failed "write seeds"

total=0
for target in StateBlobFuzzer:state PresetFileFuzzer:preset SettingsFileFuzzer:settings; do
    name=${target%%:*}
    corpus="$work/corpus-${target##*:}"
    log="$work/$name.log"
    if ! HOME="$work/home" ASAN_OPTIONS=detect_leaks=0 "$fuzz_build/tests/fuzz/$name" \
        -max_total_time="$seconds" -max_len=1048592 -timeout=1 -rss_limit_mb=2048 \
        -dict="$BREVALON_ROOT/tests/fuzz/state.dict" -artifact_prefix="$work/artifacts/$name-" \
        -print_final_stats=1 "$corpus" "$BREVALON_ROOT/tests/fuzz/regressions/${target##*:}" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        step_failed "fuzz $name" "failing input kept in $work/artifacts"
    fi
    runs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$log")
    echo "fuzz.sh: $name ran ${runs:-0} inputs in ${seconds}s, no failures"
    total=$((total + ${runs:-0}))
done
echo "fuzz.sh: $total inputs in total, no failures"
