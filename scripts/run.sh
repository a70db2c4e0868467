#!/usr/bin/env bash
# The main job: installs what is missing, builds the plug-in (Release), installs the VST3 bundle into
# ~/.vst3 and the LV2 bundle into ~/.lv2, then renders the built-in demo signal through the
# installed VST3 with brevalon-render and prints the report, the rendered file, the plot and the
# pictures of the editor. Last it cross-builds the Windows x64 VST3 and zips it for Windows users.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

bash "$BREVALON_ROOT/scripts/build.sh" Brevalon_VST3 Brevalon_LV2 Brevalon_Standalone brevalon-probe brevalon-render brevalon-picture

# Copies beside the target first, then swaps, so a failed copy never leaves a half bundle installed.
install_bundle() {
    local bundle=$1 dest=$2 step=$3
    local name
    name=$(basename "$bundle")
    [ -d "$bundle" ] || step_failed "$step" "no bundle at $bundle"
    mkdir -p "$dest" || step_failed "$step" "cannot create $dest"
    rm -rf "$dest/.$name.partial"
    cp -r "$bundle" "$dest/.$name.partial" || step_failed "$step" "copy into $dest failed"
    rm -rf "${dest:?}/$name"
    mv "$dest/.$name.partial" "$dest/$name" || step_failed "$step" "could not move the bundle into place"
    echo "Installed:    $dest/$name"
}

install_bundle "$(bundle_path VST3)" "$HOME/.vst3" "install VST3"
install_bundle "$(bundle_path LV2)" "$HOME/.lv2" "install LV2"

echo
"$BREVALON_BUILD_DIR/tools/brevalon-probe" "$HOME/.vst3/Brevalon.vst3" || step_failed "host the installed VST3"

out="$BREVALON_BUILD_DIR/render"
mkdir -p "$out"
echo
"$BREVALON_BUILD_DIR/tools/render/brevalon-render" --plugin "$HOME/.vst3/Brevalon.vst3" \
    -o "$out/brevalon-demo.wav" --plot "$out/brevalon-demo.png" \
    || step_failed "render the demo through the installed VST3"
echo
echo "Rendered:     $out/brevalon-demo.wav"
echo "Plot:         $out/brevalon-demo.png"

bash "$BREVALON_ROOT/scripts/pictures.sh" >/dev/null || step_failed "render pictures of the editor"
echo "Pictures:     $BREVALON_BUILD_DIR/pictures/"
for picture in "$BREVALON_BUILD_DIR"/pictures/editor-*.png; do
    [ -f "$picture" ] && echo "              $picture"
done

echo
bash "$BREVALON_ROOT/scripts/windows/build.sh" || step_failed "build the Windows VST3"
exit 0
