#!/usr/bin/env bash
# The editor under Wine, on screen: the Windows probe opens the Windows VST3's editor in a window on
# the virtual display for a few seconds and closes it. The window must open at the size the probe
# reports for the editor, show the drawn panel (not a black or empty window), have the layout of the
# Linux picture tool's drawing of the same size within LAYOUT_TOLERANCE pixels (editor_layout.py
# says how that is measured), and the probe must come back with status 0 soon after the window
# closes.
# Needs an X display with a window manager, as the test command provides: a JUCE window on a bare
# Xvfb fails with BadAtom.
set -euo pipefail
WINDOWS_BUILD=$1
win_probe=$2 win_vst3=$3 work=$4 linux_picture=$5
here=$(dirname "$0")
source "$here/wine-env.sh"
rm -rf "$work" && mkdir -p "$work"
[ -n "${DISPLAY:-}" ] || { echo "editor: needs an X display (the test command provides Xvfb)" >&2; exit 1; }

# How long the probe keeps the editor open, in milliseconds; Wine's start-up comes before it.
SHOWN_MS=8000
# The longest the probe may take to return once its window has gone, in seconds.
EXIT_LIMIT=15
LAYOUT_TOLERANCE=2

# The probe's own top-level window; its X window is the editor's client area.
editor_geometry() {
    xwininfo -root -tree 2>/dev/null | grep '"Brevalon": ("brevalon-probe.exe"' | head -n 1 \
        | sed -n 's/.*) *\([0-9]*\)x\([0-9]*\)[+-][0-9-]*[+-][0-9-]* *+\([0-9-]*\)+\([0-9-]*\).*/\1 \2 \3 \4/p' || true
}

# Milliseconds since the epoch, and seconds with one decimal between two of them.
now_ms() { echo $(($(date +%s%N) / 1000000)); }
seconds() { printf '%d.%d' $((($2 - $1) / 1000)) $((($2 - $1) % 1000 / 100)); }

start=$(now_ms)
timeout 90 wine "$win_probe" "$(winpath "$win_vst3")" --editor "$SHOWN_MS" > "$work/probe.txt" 2>"$work/wine.txt" &
probe=$!

# The window is read once it has kept its geometry for half a second: Wine maps it at a default
# 128 x 128 before the editor's size reaches it, which a busy machine leaves on screen for a while.
geometry="" previous=""
for _ in $(seq 1 120); do
    sleep 0.5
    geometry=$(editor_geometry)
    [ -n "$geometry" ] && [ "$geometry" = "$previous" ] && break
    previous=$geometry
    kill -0 $probe 2>/dev/null || break
done
if [ -z "$geometry" ]; then
    wait $probe || true
    tr -d '\r' < "$work/probe.txt"
    echo "editor: no window named Brevalon appeared" >&2
    exit 1
fi
read -r width height x y <<< "$geometry"
echo "window: ${width}x${height} at $x,$y, $(seconds "$start" "$(now_ms)") s after the start"

# The whole screen is captured once the editor has drawn itself: its panel has hundreds of colours,
# a black or blank window a handful. Whatever it shows after 30 s is what is compared.
for _ in $(seq 1 20); do
    sleep 1.5
    xwd -root -silent > "$work/screen.xwd"
    colours=$(python3 "$here/editor_layout.py" --colours "$work/screen.xwd" "$x" "$y" "$width" "$height")
    [ "$colours" -ge 200 ] && break
done
echo "screen captured $(seconds "$start" "$(now_ms)") s after the start: $colours colours in the window"

# The window goes when the probe closes the editor; the probe must return soon after.
closed=""
while kill -0 $probe 2>/dev/null; do
    if [ -z "$closed" ] && [ -z "$(editor_geometry)" ]; then
        closed=$(now_ms)
    fi
    if [ -n "$closed" ] && [ $(($(now_ms) - closed)) -gt $((EXIT_LIMIT * 1000)) ]; then
        kill $probe 2>/dev/null || true
        tr -d '\r' < "$work/wine.txt" | grep -v '^0x0000' | tail -n 40
        echo "editor: the probe had not returned $EXIT_LIMIT s after its window closed" >&2
        exit 1
    fi
    sleep 0.2
done
status=0
wait $probe || status=$?
ended=$(now_ms)
tr -d '\r' < "$work/probe.txt"
if [ $status -ne 0 ]; then
    tr -d '\r' < "$work/wine.txt" | grep -v '^0x0000' | tail -n 40
    echo "editor: the Windows probe failed with status $status (124: it did not return)" >&2
    exit 1
fi
[ -n "$closed" ] || closed=$ended
echo "probe returned $(seconds "$closed" "$ended") s after its window closed, $(seconds "$start" "$ended") s after the start"

opened=$(tr -d '\r' < "$work/probe.txt" | sed -n 's/^Editor: *opened at \([0-9]*\) x \([0-9]*\),.*/\1x\2/p')
[ -n "$opened" ] || { echo "editor: the probe showed no editor" >&2; exit 1; }
[ "$opened" = "${width}x${height}" ] \
    || { echo "editor: the window is ${width}x${height}, the editor ${opened}" >&2; exit 1; }

# In a home of its own: the unit tests running beside this one put odd settings files into the
# shared test home on purpose.
mkdir -p "$work/picture-home"
status=0
HOME="$work/picture-home" "$linux_picture" --out "$work/linux.png" --what editor --size "${width}x${height}" >/dev/null || status=$?
[ "$status" -eq 0 ] || { echo "editor: the Linux picture tool failed with status $status" >&2; exit 1; }
python3 "$here/editor_layout.py" "$work/screen.xwd" "$x" "$y" "$work/linux.png" "$LAYOUT_TOLERANCE" "$work/windows.png"
echo "pictures: $work/windows.png (Windows, under Wine) and $work/linux.png (Linux)"
