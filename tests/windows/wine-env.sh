# shellcheck shell=bash
# Sourced by the Windows tests: a Wine prefix of their own inside the build folder, and the
# conversions between this machine's paths and the paths the Windows programs see.
# Expects WINDOWS_BUILD (the cross build folder) to be set.

WINEPREFIX="$(realpath -m "$WINDOWS_BUILD")/wine-prefix"
export WINEPREFIX
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs .NET or an HTML engine, and Wine would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Wine maps drive Z: onto the root of this machine.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# The Wine user's roaming application-data folder, where JUCE puts per-user files on Windows.
wine_appdata() { printf '%s/drive_c/users/%s/AppData/Roaming' "$WINEPREFIX" "$(id -un)"; }

# Runs a Windows program, bounded in time; Wine's own server ends with the last program.
wine_run() { timeout 300 wine "$@"; }

# The Wine user's temporary folder (%TEMP%).
wine_temp() { printf '%s/drive_c/users/%s/Temp' "$WINEPREFIX" "$(id -un)"; }
