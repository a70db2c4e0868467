#!/usr/bin/env bash
# A user preset and the editor settings saved by the Windows build land in the Wine user's roaming
# application-data folder, OstrelAudio\Brevalon\version_1.1.0, presets in Presets\ and the settings
# file beside them, and a fresh process loads them again.
set -euo pipefail
WINDOWS_BUILD=$1
userdata=$2
source "$(dirname "$0")/wine-env.sh"

folder="$(wine_appdata)/OstrelAudio/Brevalon/version_1.1.0"
rm -rf "$(wine_appdata)/OstrelAudio"

wine_run "$userdata" save | tr -d '\r'
[ -f "$folder/Presets/Wine Check.xml" ] || { echo "no preset file in $folder/Presets" >&2; ls -R "$(wine_appdata)" >&2; exit 1; }
[ -f "$folder/Brevalon.settings" ] || { echo "no settings file in $folder" >&2; ls -R "$(wine_appdata)" >&2; exit 1; }
grep -q '<PARAMETERS' "$folder/Presets/Wine Check.xml" || { echo "the preset file holds no parameter state" >&2; exit 1; }
grep -q 'name="defaultGuiScalePreset" val="125"' "$folder/Brevalon.settings" || { echo "the settings file lacks the scale" >&2; exit 1; }
echo "found: ${folder#"$WINEPREFIX/drive_c/"}/Presets/Wine Check.xml and Brevalon.settings"

wine_run "$userdata" load | tr -d '\r'
