#!/usr/bin/env bash
# Renders the panel and the editor at a few sizes and checks that each PNG exists with the asked
# dimensions, and that bad requests fail without writing anything.
set -euo pipefail

tool="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out"

fail() { echo "check-pictures: $*" >&2; exit 1; }

# Width and height from the PNG header (big-endian at bytes 16 ... 23), after the signature check.
png_size() {
    local signature
    signature=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
    [ "$signature" = "89504e470d0a1a0a" ] || fail "$1 is not a PNG"
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d\n", $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

expect_picture() {
    local file="$1" size="$2"
    shift 2
    "$tool" --out "$out/$file" --size "$size" "$@" > /dev/null || fail "brevalon-picture failed for $file"
    [ -s "$out/$file" ] || fail "$file was not written"
    local actual
    actual=$(png_size "$out/$file")
    [ "$actual" = "$size" ] || fail "$file is $actual, expected $size"
}

expect_picture panel-1170x710.png 1170x710 --what panel
expect_picture panel-585x355-off.png 585x355 --what panel --power off
expect_picture panel-1600x971-busy.png 1600x971 --set mode=Hard --set shape=70 --set oversampling=8x --input 0.9,0.7 --output 0.6 --clip 0.45
expect_picture panel-10x10.png 10x10
expect_picture editor-1200x800.png 1200x800 --what editor

# The whole editor, menu bar over the panel, at the display sizes 50 %, 100 % and 150 % of a
# 1920 x 1040 usable screen area, with the power on and off.
for size in 585x390 1170x780 1422x948; do
    expect_picture "editor-$size-on.png" "$size" --what editor --power on
    expect_picture "editor-$size-off.png" "$size" --what editor --power off
done

# Without --size the panel takes its natural size.
"$tool" --out "$out/default.png" > /dev/null || fail "default picture failed"
[ "$(png_size "$out/default.png")" = "1170x710" ] || fail "default picture is not 1170x710"

for bad in "--set nothing=1" "--set shape=500" "--set mode=Loud" "--size 0x10" "--what window" "--clip 2" "--power maybe"; do
    # shellcheck disable=SC2086
    if "$tool" --out "$out/bad.png" $bad > /dev/null 2>&1; then
        fail "brevalon-picture accepted '$bad'"
    fi
    [ ! -e "$out/bad.png" ] || fail "'$bad' left a picture behind"
done

echo "check-pictures: all pictures as expected"
