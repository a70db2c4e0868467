#!/usr/bin/env bash
# The main job: installs what is missing, builds the plug-in (Release), installs the VST3 bundle into
# ~/.vst3 and loads the installed bundle through a real VST3 host.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$BREVALON_ROOT/scripts/build.sh" Brevalon_VST3 Brevalon_Standalone brevalon-probe

bundle="$BREVALON_BUILD_DIR/Brevalon_artefacts/Release/VST3/Brevalon.vst3"
[ -d "$bundle" ] || step_failed "locate bundle" "no bundle at $bundle"

# Copy beside the target first, then swap, so a failed copy never leaves a half bundle installed.
dest="$HOME/.vst3"
mkdir -p "$dest" || step_failed "install VST3" "cannot create $dest"
rm -rf "$dest/.Brevalon.vst3.partial"
cp -r "$bundle" "$dest/.Brevalon.vst3.partial" || step_failed "install VST3" "copy into $dest failed"
rm -rf "$dest/Brevalon.vst3"
mv "$dest/.Brevalon.vst3.partial" "$dest/Brevalon.vst3" || step_failed "install VST3" "could not move the bundle into place"
echo "Installed:    $dest/Brevalon.vst3"

"$BREVALON_BUILD_DIR/tools/brevalon-probe" "$dest/Brevalon.vst3" || step_failed "host the installed VST3"

# Pictures of the editor and the panel, drawn offscreen; the last line names their folder.
bash "$BREVALON_ROOT/scripts/pictures.sh" || step_failed "pictures"
