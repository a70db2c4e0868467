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
# Wine reports its own first-run housekeeping on stderr; it is kept in a log and shown only when
# the prefix does not come up.
log="$WINDOWS_BUILD/wine-prefix.log"
if ! { timeout 300 wineboot --init && timeout 120 wineserver --wait; } >"$log" 2>&1 || [ ! -d "$(wine_appdata)" ]; then
    cat "$log" >&2
    echo "wine_prefix: no AppData folder in the new prefix" >&2
    exit 1
fi
echo "Wine prefix created: $WINEPREFIX ($(wine --version))"
