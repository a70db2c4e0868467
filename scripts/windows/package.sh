#!/usr/bin/env bash
# Packages the cross-built VST3 for users: a copy of the bundle with the module's debug sections and
# symbol table stripped (the built bundle in the build folder stays as the tests use it), zipped with
# the licence and the third-party notices beside it, and wrapped in an NSIS setup
# (scripts/windows/make_setup.sh), plus the debug symbols kept beside them for reading crash reports.
#   package.sh WINDOWS_BUILD DIST_DIR
# Leaves in DIST_DIR: Brevalon-<version>-windows-x64-vst3.zip, Brevalon-<version>-windows-x64-setup.exe
# and Brevalon-<version>-windows-x64-symbols/Brevalon.vst3.debug; prints one line for each of the
# first two. The setup's staged files stay in WINDOWS_BUILD/package for its tests.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
WINDOWS_BUILD=$1
DIST_DIR=$2

version=$(product_value VERSION "$WINDOWS_BUILD")

bundle=$(bundle_path VST3 "$WINDOWS_BUILD")
module_path="Contents/x86_64-win/Brevalon.vst3"
[ -f "$bundle/$module_path" ] || step_failed "find the Windows bundle" "no $bundle/$module_path"
stage="$WINDOWS_BUILD/package/Brevalon.vst3"
name="Brevalon-$version-windows-x64"
symbols="$DIST_DIR/$name-symbols"
zip="$DIST_DIR/$name-vst3.zip"
setup="$DIST_DIR/$name-setup.exe"

package="$(dirname "$stage")"
rm -rf "$package" "$symbols"
mkdir -p "$package" "$symbols"
cp -r "$bundle" "$stage"
# The bundle carries both files too (cmake/BrevalonPlugin.cmake); the zip has them at its top, and
# the setup's licence page shows them one after the other.
cp "$BREVALON_ROOT/LICENSE" "$package/LICENSE"
cp "$BREVALON_ROOT/THIRD_PARTY_NOTICES.txt" "$package/THIRD_PARTY_NOTICES.txt"
# The debug sections and the symbol table go to their own file (about half the module's size); the
# shipped module names it (.gnu_debuglink), so gdb and addr2line find it when it sits beside it.
# Hosts need neither: the module's entry points are in its export table, which stays.
x86_64-w64-mingw32-objcopy --only-keep-debug "$bundle/$module_path" "$symbols/Brevalon.vst3.debug" \
    || step_failed "keep the debug symbols"
x86_64-w64-mingw32-strip --strip-all "$stage/$module_path" || step_failed "strip the module"
(cd "$symbols" && x86_64-w64-mingw32-objcopy --add-gnu-debuglink=Brevalon.vst3.debug "$stage/$module_path") \
    || step_failed "link the module to its symbols"

rm -f "$zip" "$setup"
(cd "$package" && cmake -E tar cf "$zip" --format=zip Brevalon.vst3 LICENSE THIRD_PARTY_NOTICES.txt) \
    || step_failed "zip the Windows bundle"
cat "$package/LICENSE" "$package/THIRD_PARTY_NOTICES.txt" > "$package/LICENSE.txt"
/usr/bin/python3 "$BREVALON_ROOT/scripts/windows/make_icon.py" "$package/Brevalon.ico" || step_failed "draw the setup's icon"
bash "$BREVALON_ROOT/scripts/windows/make_setup.sh" "$WINDOWS_BUILD" "$package" "$setup"
echo "Windows zip:  $zip"
echo "Windows installer: $setup"
