#!/usr/bin/env bash
# A user preset and the editor settings saved by the Windows build land in the Wine user's roaming
# application-data folder, OstrelAudio\Brevalon\version_<version>, presets in Presets\ and the
# settings file beside them, and a fresh process loads them again. The first run of this version
# finds an older version's folder beside its own and copies that version's presets and settings
# into its own, leaving the older folder as it was.
set -euo pipefail
WINDOWS_BUILD=$1
userdata=$2
source "$(dirname "$0")/../../scripts/lib/common.sh"
source "$(dirname "$0")/wine-env.sh"

product="$(wine_appdata)/OstrelAudio/Brevalon"
folder="$product/version_$(product_value VERSION "$WINDOWS_BUILD")"
older="$product/version_0.0.1"
rm -rf "$(wine_appdata)/OstrelAudio"
mkdir -p "$older/Presets"
echo '<older preset/>' > "$older/Presets/From Older Version.xml"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="fromOlderVersion" val="1"/>\n</PROPERTIES>\n' > "$older/Brevalon.settings"
older_before=$(cd "$older" && find . -type f -exec sha256sum {} + | sort)

wine_run "$userdata" save | tr -d '\r'
[ -f "$folder/Presets/Wine Check.xml" ] || { echo "no preset file in $folder/Presets" >&2; ls -R "$(wine_appdata)" >&2; exit 1; }
[ -f "$folder/Brevalon.settings" ] || { echo "no settings file in $folder" >&2; ls -R "$(wine_appdata)" >&2; exit 1; }
grep -q '<PARAMETERS' "$folder/Presets/Wine Check.xml" || { echo "the preset file holds no parameter state" >&2; exit 1; }
grep -q 'name="defaultGuiScalePreset" val="125"' "$folder/Brevalon.settings" || { echo "the settings file lacks the scale" >&2; exit 1; }
echo "found: ${folder#"$WINEPREFIX/drive_c/"}/Presets/Wine Check.xml and Brevalon.settings"
grep -q '<older preset/>' "$folder/Presets/From Older Version.xml" 2>/dev/null \
    || { echo "the first run did not copy the older version's preset" >&2; ls -R "$product" >&2; exit 1; }
grep -q 'name="fromOlderVersion" val="1"' "$folder/Brevalon.settings" || { echo "the first run did not copy the older version's settings" >&2; exit 1; }
[ "$(cd "$older" && find . -type f -exec sha256sum {} + | sort)" = "$older_before" ] \
    || { echo "the first run changed the older version's folder" >&2; ls -R "$older" >&2; exit 1; }
echo "carried over from ${older#"$WINEPREFIX/drive_c/"}: its preset and settings, its folder unchanged"

wine_run "$userdata" load | tr -d '\r'
