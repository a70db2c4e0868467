#!/usr/bin/env bash
# Builds and runs the signal-chain benchmark: stereo, 48 kHz, 512-sample blocks, each oversampling
# choice and mode and our own oversampler's round trip beside the bare JUCE oversampling round
# trip of the same factor, in one run. Shared machines are noisy, so the targets are ratios of
# medians taken side by side. Then the memory figures: resident memory per prepared instance
# (1, 10 and 50 instances in a process) and the heap of one instance's full undo history.
# Extra arguments go to the benchmark binary (e.g. --benchmark_min_time=1).
#
# With --peers first, it measures instead our LV2 bundle beside other LV2 processors that Debian
# users already have (installed here for this benchmark only), hosted through JUCE, in one run.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

if [ "${1:-}" = "--peers" ]; then
    shift
    exec bash "$BREVALON_ROOT/scripts/bench-peers.sh" "$@"
fi

bash "$BREVALON_ROOT/scripts/build.sh" brevalon_bench brevalon_memory_bench

bench="$BREVALON_BUILD_DIR/bench/brevalon_bench"
[ -x "$bench" ] || step_failed "locate benchmark" "no binary at $bench"

out=$(mktemp)
trap 'rm -f "$out"' EXIT

# The measurements hold the machine's build lock, so no build on a shared machine disturbs them.
hold_build_lock
"$bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.2 --benchmark_out="$out" --benchmark_out_format=json "$@" >/dev/null \
    || step_failed "run benchmark" "$bench failed"

memory="$BREVALON_BUILD_DIR/bench/brevalon_memory_bench"
memory_out=$(mktemp)
trap 'rm -f "$out" "$memory_out"' EXIT
for n in 1 10 50; do
    "$memory" instances "$n" >> "$memory_out" || step_failed "measure memory" "$memory instances $n failed"
done
"$memory" undo 30000 >> "$memory_out" || step_failed "measure memory" "$memory undo 30000 failed"
release_build_lock

python3 "$BREVALON_ROOT/scripts/bench_report.py" "$out" "$memory_out" || step_failed "evaluate" "could not read the benchmark results"
