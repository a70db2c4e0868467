#!/usr/bin/env bash
# Clip-quality figures of the plug-in through the offline render tool: aliasing of clipped sines,
# sample and true peaks over the ceiling, the mix-50 % response and the low-protect response of
# each oversampling choice, with True Peak on the true peak against an exact 16x reconstruction
# (44.1 to 192 kHz), and Level Match with Delta, after loud events and after silence
# (scripts/quality.py measures and prints them). Takes a few minutes on two cores; at most two
# renders run at a time.
#   bash scripts/quality.sh                        builds brevalon-render, prints every table
#   bash scripts/quality.sh --set truePeak=On      extra settings for every render (repeatable)
#   bash scripts/quality.sh --json figures.json    also writes every figure as JSON
#   bash scripts/quality.sh --no-build             measures the tool as it is, without building
# When the plug-in has a truePeak parameter and no --set names it, the tables come twice: as set
# and with truePeak=On. Exit status 1 only when a render or the tool fails, never for a figure.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

PACKAGES=(python3-numpy python3-scipy)
install_missing_packages "install packages" "${PACKAGES[@]}"

build=1
args=()
for arg in "$@"; do
    if [ "$arg" = "--no-build" ]; then build=0; else args+=("$arg"); fi
done

[ "$build" -eq 0 ] || bash "$BREVALON_ROOT/scripts/build.sh" brevalon-render
tool="$BREVALON_BUILD_DIR/tools/render/brevalon-render"
[ -x "$tool" ] || step_failed "locate render tool" "no brevalon-render at $tool (bash scripts/build.sh brevalon-render)"

mkdir -p "$BREVALON_BUILD_DIR/quality"
work=$(mktemp -d "$BREVALON_BUILD_DIR/quality/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Debian's python, which has Debian's numpy and scipy, whatever python3 the PATH finds first.
status=0
/usr/bin/python3 "$BREVALON_ROOT/scripts/quality.py" --render "$tool" --work "$work" ${args[@]+"${args[@]}"} || status=$?
case "$status" in
    0) ;;
    2) exit 2 ;;
    *) step_failed "measure" "a render or the render tool failed (see above)" ;;
esac
