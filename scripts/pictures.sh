#!/usr/bin/env bash
# Renders pictures of the control panel and the editor offscreen, under a virtual display.
#   bash scripts/pictures.sh                 a standard set into build/pictures/
#   bash scripts/pictures.sh -- OPTIONS...   one picture; OPTIONS as for brevalon-picture --help
#                                            (e.g. -- --out /tmp/p.png --size 900x546 --set mode=Soft --power off)
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

bash "$BREVALON_ROOT/scripts/build.sh" brevalon-picture
tool="$BREVALON_BUILD_DIR/tools/picture/brevalon-picture"
[ -x "$tool" ] || step_failed "locate tool" "no brevalon-picture at $tool"

run_virtual() {
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
}

if [ "${1:-}" = "--" ]; then
    shift
    run_virtual "$tool" "$@" || step_failed "render" "brevalon-picture failed"
    exit 0
fi

out="$BREVALON_BUILD_DIR/pictures"
mkdir -p "$out"

render() {
    run_virtual "$tool" "$@" || step_failed "render" "brevalon-picture $*"
}

render --out "$out/panel-on.png" --input 0.85,0.7 --output 0.6,0.55 --clip 0.4
render --out "$out/panel-off.png" --power off --input 0.85,0.7 --output 0.6,0.55 --clip 0.4
render --out "$out/panel-hard-full.png" --set mode=Hard --set shape=100 --set oversampling=8x --set output=6 --input 1 --output 1 --clip 1
render --out "$out/panel-soft-ceiling.png" --set mode=Soft --set ceiling=-12 --set input=6 --input 0.5 --output 0.3 --clip 0.2
render --out "$out/panel-small.png" --size 585x355 --input 0.6 --output 0.5 --clip 0.3
render --out "$out/panel-large.png" --size 1600x971 --input 0.6 --output 0.5 --clip 0.3
render --out "$out/editor.png" --what editor --input 0.6 --output 0.5 --clip 0.3
for size in 585x390 1170x780 1422x948; do # the editor at 50 %, 100 % and 150 % of a 1920 x 1040 screen
    render --out "$out/editor-$size-on.png" --what editor --size "$size" --input 0.6 --output 0.5 --clip 0.3
    render --out "$out/editor-$size-off.png" --what editor --size "$size" --power off
done

# The true peak read-out below, above the ceiling (Mix after it) and above full scale (Master),
# at the five display sizes.
for size in 585x390 878x585 1170x780 1300x867 1422x948; do
    render --out "$out/editor-$size-peak-safe.png" --what editor --size "$size" --loudness -14.2,-9.9,-1.3
    render --out "$out/editor-$size-peak-over-ceiling.png" --what editor --size "$size" --set mix=70 --loudness -14.2,-9.9,-0.7
    render --out "$out/editor-$size-peak-over-full-scale.png" --what editor --size "$size" --set master=12 --loudness -14.2,-2.1,11.7
done

echo "pictures.sh: pictures in $out"
