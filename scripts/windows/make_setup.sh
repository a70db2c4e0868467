#!/usr/bin/env bash
# Compiles the setup program (scripts/windows/installer.nsi) from a staged folder that
# scripts/windows/package.sh prepared (Brevalon.vst3, LICENSE.txt, Brevalon.ico), with the product's
# identity from a configured build folder's product.env. The version can be given in place of the
# declared one: the setup's tests build an older and a newer setup from the same files.
#   make_setup.sh BUILD_DIR STAGE OUT.exe [VERSION]
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
build=$1 stage=$2 out=$3
version=${4:-$(product_value VERSION "$build")}
command -v makensis >/dev/null || step_failed "find makensis" "install Debian's nsis (scripts/deps.sh does)"
for f in Brevalon.vst3 LICENSE.txt Brevalon.ico; do
    [ -e "$stage/$f" ] || step_failed "build the Windows installer" "no $f in $stage"
done
rm -f "$out"
makensis -V2 -DVERSION="$version" -DMAKER="$(product_value MAKER "$build")" \
    -DCOPYRIGHT="$(product_value COPYRIGHT "$build")" -DSUPPORT_URL="$(product_value SUPPORT_URL "$build")" \
    -DSTAGE="$stage" -DOUTFILE="$out" "$BREVALON_ROOT/scripts/windows/installer.nsi" >&2 \
    || step_failed "build the Windows installer" "makensis failed (see above)"
