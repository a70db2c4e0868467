#!/usr/bin/env bash
# Our LV2 bundle at each oversampling choice beside oversampling loudness processors that Debian
# users already have, hosted through JUCE's LV2 hosting, in one run: the same stereo noise at
# 48 kHz in 512-sample blocks. Prints each as a multiple of real time and as a ratio to our 8x.
# The other plug-ins are installed from Debian's packages for this benchmark only. Run through
# `scripts/bench.sh --peers`; extra arguments go to the benchmark binary.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

PEER_PACKAGES=(lsp-plugins-lv2 x42-plugins zam-plugins)
install_missing_packages "install peers" "${PEER_PACKAGES[@]}"

bash "$BREVALON_ROOT/scripts/build.sh" brevalon_peers_bench

bench="$BREVALON_BUILD_DIR/bench/brevalon_peers_bench"
bundle=$(bundle_path LV2)
[ -x "$bench" ] || step_failed "locate benchmark" "no binary at $bench"
[ -d "$bundle" ] || step_failed "locate bundle" "no LV2 bundle at $bundle"

out=$(mktemp)
trap 'rm -f "$out"' EXIT

hold_build_lock
"$bench" "$bundle" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.2 --benchmark_out="$out" --benchmark_out_format=json "$@" >/dev/null \
    || step_failed "run benchmark" "$bench failed (see above)"
release_build_lock

python3 "$BREVALON_ROOT/scripts/bench_peers_report.py" "$out" || step_failed "evaluate" "could not read the benchmark results"
