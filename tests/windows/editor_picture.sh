#!/usr/bin/env bash
# The Windows picture tool under Wine draws the whole editor offscreen with JUCE's software
# renderer, as it does on Linux, into a PNG of the asked size.
set -euo pipefail
WINDOWS_BUILD=$1
win_picture=$2 work=$3
source "$(dirname "$0")/wine-env.sh"
rm -rf "$work" && mkdir -p "$work"

wine_run "$win_picture" --out "$(winpath "$work/editor-1170x780.png")" --size 1170x780 --what editor | tr -d '\r'
size=$(od -An -tu1 -j16 -N8 "$work/editor-1170x780.png" | awk '{ printf "%dx%d", $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
[ "$size" = "1170x780" ] || { echo "editor: the picture is $size, not 1170x780" >&2; exit 1; }
echo "software picture of the editor: $work/editor-1170x780.png ($size)"
