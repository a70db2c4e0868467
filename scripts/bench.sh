#!/usr/bin/env bash
# Builds and runs the signal-chain benchmark: stereo, 48 kHz, 512-sample blocks, each oversampling
# choice and mode beside the bare JUCE oversampling round trip of the same factor, in one run.
# Shared machines are noisy, so the targets are ratios of medians taken side by side.
# Extra arguments go to the benchmark binary (e.g. --benchmark_min_time=1).
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$BREVALON_ROOT/scripts/build.sh" brevalon_bench

bench="$BREVALON_BUILD_DIR/bench/brevalon_bench"
[ -x "$bench" ] || step_failed "locate benchmark" "no binary at $bench"

out=$(mktemp)
trap 'rm -f "$out"' EXIT

"$bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.2 --benchmark_out="$out" --benchmark_out_format=json "$@" >/dev/null \
    || step_failed "run benchmark" "$bench failed"

python3 - "$out" <<'PY' || step_failed "evaluate" "could not read the benchmark results"
import json, sys

results = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r for r in results if r.get("aggregate_name") == "median"}

def cpu(name): return median[name]["cpu_time"]
def realtime(name): return median[name]["xRealTime"]

bare = {1: "bareRoundTrip/stages:1", 2: "bareRoundTrip/stages:2", 3: "bareRoundTrip/stages:3"}
choices = [("Off", 0, 1, 0.4), ("2x", 1, 1, 1.5), ("4x", 2, 2, 1.3), ("8x", 3, 3, 1.3)]
modes = ["Soft", "Hard", "Punch"]

print("median CPU time per 512-sample stereo block; ratio = chain / bare round trip of the named factor")
print(f"{'choice':<6} {'mode':<6} {'chain us':>9} {'x real time':>12} {'bare':>5} {'bare us':>8} {'x real time':>12} {'ratio':>6} {'target':>7}  result")
met = total = 0
for label, index, stages, target in choices:
    for m, mode in enumerate(modes):
        name = f"chain/oversampling:{index}/mode:{m}"
        ratio = cpu(name) / cpu(bare[stages])
        ok = ratio <= target
        met += ok
        total += 1
        print(f"{label:<6} {mode:<6} {cpu(name):9.1f} {realtime(name):12.0f} {2 ** stages:>4}x {cpu(bare[stages]):8.1f} "
              f"{realtime(bare[stages]):12.0f} {ratio:6.2f} {target:7.2f}  {'met' if ok else 'MISSED'}")
print(f"{met} of {total} ratio targets met")
PY
