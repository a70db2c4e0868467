#!/usr/bin/env bash
# Creates the Wine prefix the Windows tests share, without any dialog or download, once per build
# folder.
set -euo pipefail
WINDOWS_BUILD=$1
source "$(dirname "$0")/wine-env.sh"

if [ -f "$WINEPREFIX/system.reg" ] && [ -d "$(wine_appdata)" ]; then
    echo "Wine prefix ready: $WINEPREFIX"
    exit 0
fi
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
timeout 300 wineboot --init
timeout 120 wineserver --wait
[ -d "$(wine_appdata)" ] || { echo "wine_prefix: no AppData folder in the new prefix" >&2; exit 1; }
echo "Wine prefix created: $WINEPREFIX ($(wine --version))"
