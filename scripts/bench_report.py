"""The signal-chain benchmark's report (scripts/bench.sh): its tables of medians and ratios beside
their targets, and the memory figures.

    bench_report.py BENCHMARK_JSON MEMORY_FIGURES

BENCHMARK_JSON is brevalon_bench's --benchmark_out (JSON, with repetitions, so medians are there);
MEMORY_FIGURES holds brevalon_memory_bench's key=value lines.
"""
import json, sys

# Every target of this benchmark, in one table: the largest ratio of medians (chain / bare round
# trip of the same factor, own round trip / bare round trip) and the undo history's largest heap.
TARGETS = {
    "chain": {"Off": 0.4, "2x": 0.8, "4x": 0.6, "8x": 0.6},
    "true peak on / off": 1.25,
    "own round trip": 0.4,
    "undo history MB": 16.0,
}

results = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r for r in results if r.get("aggregate_name") == "median"}

def cpu(name): return median[name]["cpu_time"]
def realtime(name): return median[name]["xRealTime"]

verdicts = []
def verdict(within):
    """Records whether a figure is within its target; returns the word the tables print."""
    verdicts.append(within)
    return "met" if within else "MISSED"

bare = {1: "bareRoundTrip/stages:1", 2: "bareRoundTrip/stages:2", 3: "bareRoundTrip/stages:3"}
choices = [("Off", 0, 1), ("2x", 1, 1), ("4x", 2, 2), ("8x", 3, 3)]
modes = ["Soft", "Hard", "Punch"]

print("median CPU time per 512-sample stereo block; ratio = chain / bare round trip of the named factor")
print(f"{'choice':<6} {'mode':<6} {'chain us':>9} {'x real time':>12} {'bare':>5} {'bare us':>8} {'x real time':>12} {'ratio':>6} {'target':>7}  result")
for label, index, stages in choices:
    target = TARGETS["chain"][label]
    for m, mode in enumerate(modes):
        name = f"chain/oversampling:{index}/mode:{m}/truePeak:0"
        ratio = cpu(name) / cpu(bare[stages])
        print(f"{label:<6} {mode:<6} {cpu(name):9.1f} {realtime(name):12.0f} {2 ** stages:>4}x {cpu(bare[stages]):8.1f} "
              f"{realtime(bare[stages]):12.0f} {ratio:6.2f} {target:7.2f}  {verdict(ratio <= target)}")

print()
print("median CPU time per 512-sample stereo block; ratio = chain with True Peak on / the same chain with it off")
print(f"{'choice':<6} {'mode':<6} {'off us':>9} {'on us':>9} {'x real time':>12} {'ratio':>6} {'target':>7}  result")
tp_target = TARGETS["true peak on / off"]
for label, index, _ in choices:
    for m, mode in enumerate(modes):
        off = f"chain/oversampling:{index}/mode:{m}/truePeak:0"
        on = f"chain/oversampling:{index}/mode:{m}/truePeak:1"
        ratio = cpu(on) / cpu(off)
        print(f"{label:<6} {mode:<6} {cpu(off):9.1f} {cpu(on):9.1f} {realtime(on):12.0f} {ratio:6.2f} {tp_target:7.2f}  {verdict(ratio <= tp_target)}")

print()
print("median CPU time per 512-sample stereo block; ratio = own half-band round trip / JUCE's bare round trip")
print(f"{'factor':<6} {'own us':>9} {'x real time':>12} {'sse2 us':>8} {'bare us':>8} {'ratio':>6} {'sse2':>6} {'target':>7}  result")
own_target = TARGETS["own round trip"]
for stages in (1, 2, 3):
    own, sse2, b = f"ownRoundTrip/stages:{stages}", f"ownRoundTripSse2/stages:{stages}", bare[stages]
    ratio = cpu(own) / cpu(b)
    print(f"{2 ** stages:>5}x {cpu(own):9.1f} {realtime(own):12.0f} {cpu(sse2):8.1f} {cpu(b):8.1f} {ratio:6.2f} "
          f"{cpu(sse2) / cpu(b):6.2f} {own_target:7.2f}  {verdict(ratio <= own_target)}")

print()
undo_limit_mb = TARGETS["undo history MB"]
for line in open(sys.argv[2]):
    f = dict(item.split("=", 1) for item in line.split())
    if "instances" in f:
        print(f"resident memory, {int(f['instances']):>2} prepared instance(s): {float(f['per_instance_kb']) / 1024:6.2f} MB per instance")
    else:
        mb = float(f["heap_kb"]) / 1024
        print(f"undo history, {f['undo_steps']} steps on one instance: {mb:.2f} MB ({float(f['per_step_bytes']):.0f} bytes per step), "
              f"target < {undo_limit_mb:.0f} MB  {verdict(mb < undo_limit_mb)}")
print(f"{sum(verdicts)} of {len(verdicts)} targets met")
