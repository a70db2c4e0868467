#!/usr/bin/env bash
# The Windows setup in a copy of the tests' Wine prefix: a silent install puts the bundle into the
# 64-bit Common Files\VST3 folder and registers the uninstaller with its values, the installed
# module loads in the Windows probe and passes Steinberg's validator (built by
# scripts/conformance/build-tools.sh, found through its TOOLS_ENV), and a silent uninstall removes
# the bundle and the registry key but leaves the user's own files under %APPDATA% alone.
#   installer_test.sh WINDOWS_BUILD SETUP_EXE WIN_PROBE WORK TOOLS_ENV
set -euo pipefail
WINDOWS_BUILD=$1
setup=$2 win_probe=$3 work=$4 tools_env=$5
source "$(dirname "$0")/wine-env.sh"

fail() { echo "installer test: $*" >&2; exit 1; }
[ -f "$setup" ] || fail "no setup program at $setup (scripts/windows/build.sh writes it)"

# A copy, so the install and the uninstall leave the prefix the other tests share as it was.
shared_prefix=$WINEPREFIX
rm -rf "$work" && mkdir -p "$work/wine-prefix"
cp -a "$shared_prefix/." "$work/wine-prefix/"
export WINEPREFIX="$work/wine-prefix"
trap 'timeout 60 wineserver -k 2>/dev/null || true; rm -rf "$work/wine-prefix"' EXIT

vst3_dir="$WINEPREFIX/drive_c/Program Files/Common Files/VST3"
bundle="$vst3_dir/Brevalon.vst3"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brevalon'
version=$(sed -n 's/^VERSION=//p' "$WINDOWS_BUILD/product.env")
user_file="$(wine_appdata)/OstrelAudio/Brevalon/version_$version/Presets/Kept By Uninstall.xml"

# The uninstall key as one listing, read once: one "wine reg query" of the several this test once
# made per value came back empty under load now and then, though the key was there.
# Tries three times before it counts the key as missing.
uninstall_key=""
read_uninstall_key() {
    local attempt
    for attempt in 1 2 3; do
        uninstall_key=$(wine reg query "$key" 2>/dev/null | tr -d '\r') && [ -n "$uninstall_key" ] && return 0
        [ "$attempt" -lt 3 ] && sleep 2
    done
    return 1
}
# Prints the value's data, or nothing when the value is missing.
reg_value() { printf '%s\n' "$uninstall_key" | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"; }

wine_run "$setup" /S || fail "the silent install exited with status $?"
timeout 120 wineserver --wait
[ -f "$bundle/Contents/x86_64-win/Brevalon.vst3" ] \
    || fail "no module at Common Files\\VST3\\Brevalon.vst3\\Contents\\x86_64-win after the install; bundles found: $(find "$WINEPREFIX/drive_c" -maxdepth 5 -type d -name Brevalon.vst3 | sed "s|^$WINEPREFIX/drive_c/||" | paste -sd ' ')"
[ -f "$bundle/Contents/Resources/moduleinfo.json" ] || fail "the installed bundle lacks Contents\\Resources\\moduleinfo.json"
echo "installed: ${bundle#"$WINEPREFIX/drive_c/"}"

read_uninstall_key || fail "no uninstall key $key after the install"
for v in DisplayName Publisher DisplayVersion EstimatedSize DisplayIcon UninstallString QuietUninstallString; do
    [ -n "$(reg_value "$v")" ] || fail "the uninstall key has no $v value"
    printf '  %-21s %s\n' "$v" "$(reg_value "$v")"
done
[ "$(reg_value DisplayVersion)" = "$version" ] || fail "DisplayVersion is '$(reg_value DisplayVersion)', not $version"
[ "$(reg_value Publisher)" = "Ostrel Audio" ] || fail "Publisher is '$(reg_value Publisher)', not Ostrel Audio"
reg_value QuietUninstallString | grep -q '" /S$' || fail "QuietUninstallString does not pass /S"
# EstimatedSize is a DWORD in KiB; the bundle is several MiB.
size_kib=$(($(reg_value EstimatedSize)))
[ "$size_kib" -gt 1024 ] || fail "EstimatedSize is $size_kib KiB, less than the bundle"
uninstaller=$(reg_value UninstallString | tr -d '"')

wine_run "$win_probe" 'C:\Program Files\Common Files\VST3\Brevalon.vst3' | tr -d '\r' > "$work/probe.txt" \
    || { cat "$work/probe.txt" >&2; fail "the Windows probe could not load the installed bundle"; }
{ grep -q "^Plug-in: *Brevalon$" "$work/probe.txt" && grep -q "^Latencies:" "$work/probe.txt"; } \
    || { cat "$work/probe.txt" >&2; fail "the Windows probe does not report the installed plug-in"; }
echo "the probe loads the installed module: $(grep -E '^(Version|Latencies):' "$work/probe.txt" | tr -s ' ' | paste -sd ';')"

[ -f "$tools_env" ] || fail "no $tools_env: run scripts/conformance/build-tools.sh first"
validator=$(sed -n 's/^VALIDATOR_EXE=//p' "$tools_env")
[ -f "$validator" ] || fail "no Windows validator at '$validator'"
status=0
wine_run "$validator" -e 'C:\Program Files\Common Files\VST3\Brevalon.vst3' 2>&1 | tr -d '\r' > "$work/validator.txt" || status=$?
result=$(grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed' "$work/validator.txt" | tail -n 1 || true)
{ [ "$status" -eq 0 ] && [[ $result =~ ^Result:\ [1-9][0-9]*\ tests\ passed,\ 0\ tests\ failed$ ]]; } \
    || { tail -n 40 "$work/validator.txt" >&2; fail "the validator on the installed copy: ${result:-no result line} (exit status $status)"; }
echo "the validator passes the installed copy: $result"

mkdir -p "$(dirname "$user_file")"
echo '<user preset/>' > "$user_file"

# NSIS uninstallers copy themselves to the temporary folder and return at once; the Wine server
# ends only after that copy has finished.
wine_run "$uninstaller" /S || fail "the silent uninstall exited with status $?"
timeout 120 wineserver --wait
[ ! -e "$bundle" ] || fail "the bundle is still in Common Files\\VST3 after the uninstall"
if wine reg query "$key" >/dev/null 2>&1; then fail "the uninstall key $key is still there after the uninstall"; fi
{ [ -f "$user_file" ] && grep -q '<user preset/>' "$user_file"; } \
    || fail "the uninstall removed or changed the user's file ${user_file#"$WINEPREFIX/drive_c/"}"
[ -d "$vst3_dir" ] || fail "the uninstall removed the shared VST3 folder"
[ ! -e "$(dirname "$(winepath -u "$uninstaller" 2>/dev/null)")" ] || fail "the uninstaller's folder is still there after the uninstall"
echo "uninstalled: bundle and key gone, the user's presets and the VST3 folder kept"
