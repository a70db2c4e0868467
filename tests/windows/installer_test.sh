#!/usr/bin/env bash
# The Windows setup in a copy of the tests' Wine prefix, as a user meets it over the product's life:
#  - an older version installed silently, then, with the installed module held open by another
#    program (brevalon-lock-file.exe, the way a host holds it), this version's silent setup and the
#    registered silent uninstall both fail with status 2, say why in the setup's log and leave the
#    older module's bytes and its uninstall entry as they were;
#  - this version over the older one and over itself: the bundle lands in the 64-bit Common
#    Files\VST3 folder with the licence files, the uninstaller is registered with its values, the
#    installed module loads in the Windows probe and passes Steinberg's validator (built by
#    scripts/conformance/build-tools.sh, found through its TOOLS_ENV);
#  - the older setup over this version refuses with status 3 and changes nothing;
#  - the registered silent uninstall removes the bundle, the key and the uninstaller's folder but
#    leaves the user's own files under %APPDATA% alone.
# The older setup is made here from this build's staged files (WINDOWS_BUILD/package) with a lower
# version and a module that differs in its bytes (a trailer the loader ignores).
#   installer_test.sh WINDOWS_BUILD SETUP_EXE WIN_PROBE WORK TOOLS_ENV LOCK_HELPER
set -euo pipefail
WINDOWS_BUILD=$1
setup=$2 win_probe=$3 work=$4 tools_env=$5 lock_helper=$6
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/common.sh"
source "$here/wine-env.sh"

fail() { echo "installer test: $*" >&2; exit 1; }
[ -f "$setup" ] || fail "no setup program at $setup (scripts/windows/build.sh writes it)"
[ -f "$lock_helper" ] || fail "no lock helper at $lock_helper (scripts/windows/build.sh builds it)"
version=$(product_value VERSION "$WINDOWS_BUILD")
maker=$(product_value MAKER "$WINDOWS_BUILD")
support_url=$(product_value SUPPORT_URL "$WINDOWS_BUILD")
older_version=0.9.0
if [ "$older_version" = "$version" ] || [ "$(printf '%s\n%s\n' "$older_version" "$version" | sort -V | head -n 1)" != "$older_version" ]; then
    fail "the test's older version $older_version is not older than $version"
fi

# A copy, so the installs and uninstalls leave the prefix the other tests share as it was.
shared_prefix=$WINEPREFIX
rm -rf "$work" && mkdir -p "$work/wine-prefix"
cp -a "$shared_prefix/." "$work/wine-prefix/"
export WINEPREFIX="$work/wine-prefix"
lock_stop="$work/lock.stop"
trap 'touch "$lock_stop"; timeout 60 wineserver -k 2>/dev/null || true; rm -rf "$work/wine-prefix"' EXIT

vst3_dir="$WINEPREFIX/drive_c/Program Files/Common Files/VST3"
bundle="$vst3_dir/Brevalon.vst3"
module="$bundle/Contents/x86_64-win/Brevalon.vst3"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brevalon'
user_file="$(wine_appdata)/OstrelAudio/Brevalon/version_$version/Presets/Kept By Uninstall.xml"
setup_log="$(wine_temp)/Brevalon-setup.log"

# The older setup: the same staged files with a module whose bytes differ.
older_stage="$work/older-stage"
older_setup="$work/Brevalon-$older_version-setup.exe"
cp -r "$WINDOWS_BUILD/package" "$older_stage"
printf 'older build of the installer test' >> "$older_stage/Brevalon.vst3/Contents/x86_64-win/Brevalon.vst3"
bash "$here/../../scripts/windows/make_setup.sh" "$WINDOWS_BUILD" "$older_stage" "$older_setup" "$older_version" 2>/dev/null \
    || fail "could not build the older setup"
older_sum=$(sha256sum < "$older_stage/Brevalon.vst3/Contents/x86_64-win/Brevalon.vst3")
current_sum=$(sha256sum < "$WINDOWS_BUILD/package/Brevalon.vst3/Contents/x86_64-win/Brevalon.vst3")
module_sum() { sha256sum < "$module" 2>/dev/null || echo "no module"; }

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

lock_pid=""
# After a setup or uninstall, waits for what it left running (the uninstaller's cleaning copy);
# the Wine server would wait for the lock helper too, so while that runs, the program's own end is
# enough (a run that fails on the lock starts nothing).
settle() {
    if [ -z "$lock_pid" ] || ! kill -0 "$lock_pid" 2>/dev/null; then timeout 120 wineserver --wait; fi
}

# Runs a setup silently; prints its exit status.
run_setup() {
    local status=0
    wine_run "$1" /S >&2 || status=$?
    settle
    echo "$status"
}

# Runs the registered silent uninstall exactly as Windows would (its command line as one string,
# through a batch file); prints its exit status.
run_quiet_uninstall() {
    read_uninstall_key || fail "no uninstall key to run"
    printf '@%s\r\n@exit /b %%ERRORLEVEL%%\r\n' "$(reg_value QuietUninstallString)" > "$work/uninstall.bat"
    local status=0
    wine_run cmd /c "$(winpath "$work/uninstall.bat")" >&2 || status=$?
    settle
    echo "$status"
}

expect_installed() { # VERSION MODULE_SUM WHEN
    [ "$(module_sum)" = "$2" ] || fail "$3: the installed module is not the $1 one"
    read_uninstall_key || fail "$3: no uninstall key $key"
    [ "$(reg_value DisplayVersion)" = "$1" ] || fail "$3: DisplayVersion is '$(reg_value DisplayVersion)', not $1"
}

status=$(run_setup "$older_setup")
[ "$status" -eq 0 ] || fail "the older setup exited with status $status"
expect_installed "$older_version" "$older_sum" "after the older setup"
echo "installed $older_version"

# The module held open without sharing, as a host that has loaded it holds it.
rm -f "$work/lock.ready" "$lock_stop"
timeout 900 wine "$lock_helper" "$(winpath "$module")" "$(winpath "$work/lock.ready")" "$(winpath "$lock_stop")" &
lock_pid=$!
for _ in $(seq 600); do
    [ -f "$work/lock.ready" ] && break
    kill -0 "$lock_pid" 2>/dev/null || fail "the lock helper ended before it held the module"
    sleep 0.1
done
[ -f "$work/lock.ready" ] || fail "the lock helper did not take the module within a minute"

: > "$setup_log"
status=$(run_setup "$setup")
[ "$status" -eq 2 ] || fail "the setup over a module in use exited with status $status, not 2"
expect_installed "$older_version" "$older_sum" "after the setup over a module in use"
[ ! -e "$vst3_dir/Brevalon.vst3.new" ] || fail "the setup over a module in use left its staging folder"
grep -q "in use by another program" "$setup_log" || { cat "$setup_log" >&2; fail "the setup's log does not say the module is in use"; }
echo "the setup over a module in use: status 2, the $older_version module and key kept; log: $(grep -m1 'not installed' "$setup_log" | tr -d '\r')"

: > "$setup_log"
status=$(run_quiet_uninstall)
[ "$status" -eq 2 ] || fail "the silent uninstall of a module in use exited with status $status, not 2"
expect_installed "$older_version" "$older_sum" "after the uninstall of a module in use"
[ -f "$WINEPREFIX/drive_c/Program Files/$maker/Brevalon/Uninstall Brevalon.exe" ] || fail "the uninstall of a module in use removed the uninstaller"
grep -q "in use by another program" "$setup_log" || { cat "$setup_log" >&2; fail "the uninstaller's log does not say the module is in use"; }
echo "the uninstall of a module in use: status 2, bundle, key and uninstaller kept; log: $(grep -m1 'not removed' "$setup_log" | tr -d '\r')"

touch "$lock_stop"
timeout 60 tail --pid="$lock_pid" -f /dev/null || fail "the lock helper did not let go of the module"
wait "$lock_pid" || fail "the lock helper failed"

for round in "over $older_version" "over itself"; do
    status=$(run_setup "$setup")
    [ "$status" -eq 0 ] || fail "the setup $round exited with status $status"
    expect_installed "$version" "$current_sum" "after the setup $round"
    echo "installed $version $round"
done

: > "$setup_log"
status=$(run_setup "$older_setup")
[ "$status" -eq 3 ] || fail "the older setup over $version exited with status $status, not 3"
expect_installed "$version" "$current_sum" "after the older setup over $version"
grep -q "newer than this setup" "$setup_log" || { cat "$setup_log" >&2; fail "the setup's log does not say a newer version is installed"; }
echo "the older setup over $version: status 3, nothing changed"

[ -f "$bundle/Contents/Resources/moduleinfo.json" ] || fail "the installed bundle lacks Contents\\Resources\\moduleinfo.json"
for f in LICENSE THIRD_PARTY_NOTICES.txt; do
    [ -f "$bundle/Contents/Resources/$f" ] || fail "the installed bundle lacks Contents\\Resources\\$f"
done
echo "installed: ${bundle#"$WINEPREFIX/drive_c/"}"

read_uninstall_key || fail "no uninstall key $key after the install"
for v in DisplayName Publisher DisplayVersion EstimatedSize DisplayIcon UninstallString QuietUninstallString URLInfoAbout HelpLink; do
    [ -n "$(reg_value "$v")" ] || fail "the uninstall key has no $v value"
    printf '  %-21s %s\n' "$v" "$(reg_value "$v")"
done
[ "$(reg_value DisplayVersion)" = "$version" ] || fail "DisplayVersion is '$(reg_value DisplayVersion)', not $version"
[ "$(reg_value Publisher)" = "$maker" ] || fail "Publisher is '$(reg_value Publisher)', not $maker"
for v in URLInfoAbout HelpLink; do
    [ "$(reg_value "$v")" = "$support_url" ] || fail "$v is '$(reg_value "$v")', not $support_url"
done
reg_value QuietUninstallString | grep -q '" /S _?=' || fail "QuietUninstallString does not pass /S and run in place"
# EstimatedSize is a DWORD in KiB; the bundle is several MiB.
size_kib=$(($(reg_value EstimatedSize)))
[ "$size_kib" -gt 1024 ] || fail "EstimatedSize is $size_kib KiB, less than the bundle"
uninstaller=$(reg_value UninstallString | sed 's/^"\([^"]*\)".*/\1/')
# The uninstaller carries the setup's version resource (NSIS writes it so): it must not call itself
# a setup in Explorer or in the elevation prompt.
description=$(/usr/bin/python3 -c 'import sys, pefile
pe = pefile.PE(sys.argv[1])
print(next(v.decode() for info in pe.FileInfo for block in info for table in getattr(block, "StringTable", [])
           for k, v in table.entries.items() if k == b"FileDescription"))' "$(winepath -u "$uninstaller" 2>/dev/null)") \
    || fail "could not read the uninstaller's version resource"
[[ $description == *uninstaller* ]] || fail "the uninstaller describes itself as '$description'"
echo "the uninstaller describes itself as: $description"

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

# The uninstaller runs in place and leaves a copy of itself in the temporary folder to delete it;
# the Wine server ends only after that copy has finished.
status=$(run_quiet_uninstall)
[ "$status" -eq 0 ] || fail "the silent uninstall exited with status $status"
[ ! -e "$bundle" ] || fail "the bundle is still in Common Files\\VST3 after the uninstall"
if wine reg query "$key" >/dev/null 2>&1; then fail "the uninstall key $key is still there after the uninstall"; fi
{ [ -f "$user_file" ] && grep -q '<user preset/>' "$user_file"; } \
    || fail "the uninstall removed or changed the user's file ${user_file#"$WINEPREFIX/drive_c/"}"
[ -d "$vst3_dir" ] || fail "the uninstall removed the shared VST3 folder"
[ ! -e "$(dirname "$(winepath -u "$uninstaller" 2>/dev/null)")" ] || fail "the uninstaller's folder is still there after the uninstall"
echo "uninstalled: bundle and key gone, the user's presets and the VST3 folder kept"
