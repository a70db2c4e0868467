#!/usr/bin/env bash
# Creates the Wine prefix the Windows tests share, without any dialog or download, once per build
# folder, and gives it the settings every Windows program run here needs.
set -euo pipefail
WINDOWS_BUILD=$1
source "$(dirname "$0")/wine-env.sh"

if [ -f "$WINEPREFIX/system.reg" ] && [ -d "$(wine_appdata)" ]; then
    echo "Wine prefix ready: $WINEPREFIX"
else
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # Wine reports its own first-run housekeeping on stderr; it is kept in a log and shown only
    # when the prefix does not come up.
    log="$WINDOWS_BUILD/wine-prefix.log"
    if ! { timeout 300 wineboot --init && timeout 120 wineserver --wait; } >"$log" 2>&1 || [ ! -d "$(wine_appdata)" ]; then
        cat "$log" >&2
        echo "wine_prefix: no AppData folder in the new prefix" >&2
        exit 1
    fi
    echo "Wine prefix created: $WINEPREFIX ($(wine --version))"
fi

# Under Wine, JUCE asks for "Bitstream Vera Sans" as its default sans-serif typeface; where that is
# not installed it finds none at all, draws no text, and each paint takes about a minute of failed
# font look-ups (the first drawing of the editor took four minutes). The prefix is given the family
# the Linux build picks from the same list instead.
linux_sans=""
for family in "Bitstream Vera Sans" "Luxi Sans" "Liberation Sans" "DejaVu Sans"; do
    if fc-list : family | grep -qx "$family"; then linux_sans=$family; break; fi
done
if [ -n "$linux_sans" ] && [ "$linux_sans" != "Bitstream Vera Sans" ] \
    && ! grep -qx "\"Bitstream Vera Sans\"=\"$linux_sans\"" "$WINEPREFIX/user.reg" 2>/dev/null; then
    wine_run reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Bitstream Vera Sans' /t REG_SZ \
        /d "$linux_sans" /f >/dev/null 2>&1
    wineserver --wait
    echo "Wine prefix: \"Bitstream Vera Sans\" drawn as \"$linux_sans\""
fi
# A crash prints its backtrace into the output instead of waiting on a dialog nobody can close.
if ! grep -qx '"ShowCrashDialog"=dword:00000000' "$WINEPREFIX/user.reg" 2>/dev/null; then
    wine_run reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver --wait
fi
