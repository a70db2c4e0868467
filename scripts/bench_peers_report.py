"""The peers benchmark's report (scripts/bench-peers.sh): a Markdown table of each plug-in's median
time per block, as a multiple of real time and as a ratio to our 8x.

    bench_peers_report.py BENCHMARK_JSON

BENCHMARK_JSON is brevalon_peers_bench's --benchmark_out (JSON, with repetitions).
"""
import json, platform, subprocess, sys, time

results = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r for r in results if r.get("aggregate_name") == "median"}
own8 = median["peer/brevalon/oversampling:8x"]["cpu_time"]

cpu = "unknown CPU"
for line in open("/proc/cpuinfo"):
    if line.startswith("model name"):
        cpu = line.split(":", 1)[1].strip()
        break
print(f"measured {time.strftime('%Y-%m-%d')} on {cpu}, {subprocess.check_output(['nproc']).decode().strip()} cores, "
      f"{platform.system()} {platform.release()}; medians of 5; one stereo instance, 48 kHz, 512-sample blocks")
print()
print("| Plug-in | Setting | us per block | x real time | cost vs. Brevalon 8x |")
print("|---|---|---:|---:|---:|")
for r in sorted((r for r in results if r.get("aggregate_name") == "median"), key=lambda r: r["family_index"]):
    _, plugin, *setting = r["run_name"].split("/")
    print(f"| {plugin} | {'/'.join(setting) or 'default'} | {r['cpu_time']:.1f} | {r['xRealTime']:.0f} | {r['cpu_time'] / own8:.2f} |")
