#!/usr/bin/env bash
# The editor under Wine: the Windows probe opens the Windows VST3's editor in a window on the
# virtual display, the screen is captured while it is up, and it closes without a crash. Then the
# Windows picture tool draws the editor offscreen in software, as on Linux.
set -euo pipefail
WINDOWS_BUILD=$1
win_probe=$2 win_vst3=$3 win_picture=$4 work=$5
here=$(dirname "$0")
source "$here/wine-env.sh"
rm -rf "$work" && mkdir -p "$work"
[ -n "${DISPLAY:-}" ] || { echo "editor: needs an X display (the test command provides Xvfb)" >&2; exit 1; }

wine_run "$win_probe" "$(winpath "$win_vst3")" --editor 8000 > "$work/probe.txt" 2>&1 &
probe=$!
# Wine starts slowly; the capture waits for the window to be mapped and drawn.
for _ in $(seq 1 60); do
    sleep 1
    xwininfo -root -tree 2>/dev/null | grep -q '"Brevalon"' && break
done
sleep 3
xwd -root -silent > "$work/screen.xwd" || true
status=0
wait $probe || status=$?
tr -d '\r' < "$work/probe.txt"
[ $status -eq 0 ] || { echo "editor: the Windows probe failed with status $status" >&2; exit 1; }
grep -q "^Editor:       opened at" "$work/probe.txt" || { echo "editor: no editor was shown" >&2; exit 1; }

if [ -s "$work/screen.xwd" ]; then
    echo "screen while the editor was open: $(python3 "$here/xwd_to_png.py" "$work/screen.xwd" "$work/screen.png") -> $work/screen.png"
fi

wine_run "$win_picture" --out "$(winpath "$work/editor-1170x780.png")" --size 1170x780 --what editor | tr -d '\r'
size=$(od -An -tu1 -j16 -N8 "$work/editor-1170x780.png" | awk '{ printf "%dx%d", $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
[ "$size" = "1170x780" ] || { echo "editor: the picture is $size, not 1170x780" >&2; exit 1; }
echo "software picture of the editor: $work/editor-1170x780.png ($size)"
