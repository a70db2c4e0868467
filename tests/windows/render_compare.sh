#!/usr/bin/env bash
# The Windows render tool renders the built-in demo through the Windows VST3 under Wine with a few
# tables of settings; each output must equal the Linux render tool's output through the Linux VST3
# within 1e-6 peak (the two compilers may round floats differently, nothing more).
set -euo pipefail
WINDOWS_BUILD=$1
linux_render=$2 linux_vst3=$3 win_render=$4 win_vst3=$5 work=$6 compare=$7
source "$(dirname "$0")/wine-env.sh"
rm -rf "$work" && mkdir -p "$work"

cases=(
    "defaults|"
    "hard-8x|--set mode=Hard --set input=6 --set shape=35 --set ceiling=-2 --set edge=20 --set oversampling=8x"
    "soft-off-mix|--set mode=Soft --set oversampling=Off --set mix=55 --set lowProtect=90 --set output=-6"
    "punchy-drums|--preset Punchy Drums"
    "power-off-2x|--set power=off --set oversampling=2x --set master=-3"
)

status=0
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    read -r -a settings <<<"${entry#*|}"
    # A preset name may hold spaces: it is the rest of the line after --preset.
    if [ "${settings[0]:-}" = "--preset" ]; then settings=(--preset "${entry#*--preset }"); fi
    "$linux_render" --plugin "$linux_vst3" -o "$work/$name-linux.wav" --no-progress ${settings[@]+"${settings[@]}"} > "$work/$name-linux.txt"
    wine_run "$win_render" --plugin "$(winpath "$win_vst3")" -o "$(winpath "$work/$name-windows.wav")" --no-progress \
        ${settings[@]+"${settings[@]}"} | tr -d '\r' > "$work/$name-windows.txt"
    if result=$(python3 "$compare" "$work/$name-linux.wav" "$work/$name-windows.wav" 1e-6 16); then
        echo "$name: $result"
    else
        echo "$name: $result" >&2
        status=1
    fi
    grep -q "^offset 0 samples" <<<"$result" || { echo "$name: the renders are not aligned" >&2; status=1; }
done
exit $status
