#!/usr/bin/env bash
# Host state blobs cross platforms both ways: a blob saved by the Linux build restores in the
# Windows build to the same parameter values and saves again to the same bytes, and the reverse.
set -euo pipefail
WINDOWS_BUILD=$1
linux_probe=$2 linux_vst3=$3 win_probe=$4 win_vst3=$5 work=$6
source "$(dirname "$0")/wine-env.sh"
rm -rf "$work" && mkdir -p "$work"

linux() { "$linux_probe" "$linux_vst3" "$@"; }
windows() { wine_run "$win_probe" "$(winpath "$win_vst3")" "$@" | tr -d '\r'; }
values() { sed -n '/^Values:/,/^State:/p' "$1" | grep -v '^State:'; }

# exchange NAME SAVER LOADER SETTINGS...: SAVER sets and saves, LOADER restores and saves again.
exchange() {
    local name=$1 saver=$2 loader=$3
    shift 3
    local settings=()
    for s in "$@"; do settings+=(--set "$s"); done
    "$saver" "${settings[@]}" --save-state "$(path_for "$saver" "$work/$name-saved.bin")" > "$work/$name-saver.txt"
    "$loader" --load-state "$(path_for "$loader" "$work/$name-saved.bin")" \
        --save-state "$(path_for "$loader" "$work/$name-restored.bin")" > "$work/$name-loader.txt"
    if ! diff <(values "$work/$name-saver.txt") <(values "$work/$name-loader.txt"); then
        echo "$name: the restored parameter values differ (< $saver, > $loader)" >&2
        return 1
    fi
    if ! cmp "$work/$name-saved.bin" "$work/$name-restored.bin"; then
        echo "$name: the blob saved again differs from the one restored" >&2
        return 1
    fi
    echo "$name: $(stat -c %s "$work/$name-saved.bin") bytes, same values and same blob after the restore"
}
path_for() { if [ "$1" = windows ]; then winpath "$2"; else printf '%s' "$2"; fi; }

exchange linux-to-windows linux windows "Mode=0" "Input=0.7" "Shape=0.35" "Ceiling=0.6" "Mix=0.8" "Oversampling=1"
exchange windows-to-linux windows linux "Mode=0.5" "Input=0.25" "Edge=0.9" "Low Protect=0.1" "Master=0.4" "Oversampling=0.333333"
values "$work/linux-to-windows-loader.txt"
