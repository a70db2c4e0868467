#!/usr/bin/env bash
# The editor under Wine, on screen: the Windows probe opens the Windows VST3's editor in a window on
# the virtual display, the screen is captured while it is up, and it must close without a crash.
# Under Wine 8 the window appears at the editor's size but JUCE's Direct2D drawing leaves it black,
# and the probe does not come back; so ctest keeps this test disabled (see tests/windows/CMakeLists.txt).
set -euo pipefail
WINDOWS_BUILD=$1
win_probe=$2 win_vst3=$3 work=$4
here=$(dirname "$0")
source "$here/wine-env.sh"
rm -rf "$work" && mkdir -p "$work"
[ -n "${DISPLAY:-}" ] || { echo "editor: needs an X display (the test command provides Xvfb)" >&2; exit 1; }

timeout 60 wine "$win_probe" "$(winpath "$win_vst3")" --editor 8000 > "$work/probe.txt" 2>&1 &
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

