#!/usr/bin/env bash
# Our LV2 bundle at each oversampling choice beside oversampling loudness processors that Debian
# users already have, hosted through JUCE's LV2 hosting, in one run: the same stereo noise at
# 48 kHz in 512-sample blocks. Prints each as a multiple of real time and as a ratio to our 8x.
# The other plug-ins are installed from Debian's packages for this benchmark only. Run through
# `scripts/bench.sh --peers`; extra arguments go to the benchmark binary.
set -euo pipefail
source "$(dirname "$0")/common.sh"

PEER_PACKAGES=(lsp-plugins-lv2 x42-plugins zam-plugins)
install_missing_packages "install peers" "${PEER_PACKAGES[@]}"

bash "$BREVALON_ROOT/scripts/build.sh" brevalon_peers_bench

bench="$BREVALON_BUILD_DIR/bench/brevalon_peers_bench"
bundle="$BREVALON_BUILD_DIR/Brevalon_artefacts/Release/LV2/Brevalon.lv2"
[ -x "$bench" ] || step_failed "locate benchmark" "no binary at $bench"
[ -d "$bundle" ] || step_failed "locate bundle" "no LV2 bundle at $bundle"

out=$(mktemp)
trap 'rm -f "$out"' EXIT

exec 9> "${TMPDIR:-/tmp}/brevalon-build.lock"
flock 9
"$bench" "$bundle" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.2 --benchmark_out="$out" --benchmark_out_format=json "$@" >/dev/null \
    || step_failed "run benchmark" "$bench failed (see above)"
flock -u 9

python3 - "$out" <<'PY' || step_failed "evaluate" "could not read the benchmark results"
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
PY
