#!/usr/bin/env bash
# The Windows probe loads the Windows VST3 through JUCE's VST3 hosting under Wine and must report
# what the Linux probe reports for the Linux VST3: identity, parameters with their defaults, bus
# layouts, the latency of each oversampling choice and the test signal's peaks.
set -euo pipefail
WINDOWS_BUILD=$1
linux_probe=$2 linux_vst3=$3 win_probe=$4 win_vst3=$5 work=$6
source "$(dirname "$0")/wine-env.sh"
rm -rf "$work" && mkdir -p "$work"

"$linux_probe" "$linux_vst3" > "$work/linux.txt"
wine_run "$win_probe" "$(winpath "$win_vst3")" | tr -d '\r' > "$work/windows.txt"
cat "$work/windows.txt"

grep -q "^Latencies:    Off 0, 2x 49, 4x 61, 8x 65 samples at 48 kHz$" "$work/windows.txt" \
    || { echo "the Windows build does not report latencies 0/49/61/65" >&2; exit 1; }
# The bundle's path is the only line that may differ.
if ! diff <(grep -v '^Bundle:' "$work/linux.txt") <(grep -v '^Bundle:' "$work/windows.txt"); then
    echo "the Windows build reports differently from the Linux build (diff above: < Linux, > Windows)" >&2
    exit 1
fi
echo "the Windows and Linux builds report the same"
