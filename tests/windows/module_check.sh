#!/usr/bin/env bash
# The Windows module as a VST3 host finds it: the bundle layout, the three entry points, the
# licence files beside moduleinfo.json, and imports from Windows' own DLLs only (GCC's runtime, libstdc++, winpthread and the image and
# compression libraries are linked in).
set -euo pipefail
bundle=$1
module="$bundle/Contents/x86_64-win/Brevalon.vst3"

[ -f "$module" ] || { echo "no module at $module" >&2; exit 1; }
dump=$(x86_64-w64-mingw32-objdump -p "$module")
grep -q "^Magic.*020b" <<<"$dump" || { echo "not a 64-bit PE module" >&2; exit 1; }

status=0
for symbol in GetPluginFactory InitDll ExitDll; do
    if grep -Eq "\] +$symbol\$" <<<"$dump"; then
        echo "exports $symbol"
    else
        echo "missing export $symbol" >&2
        status=1
    fi
done

# DLLs that every Windows 10 and 11 installation carries.
system_dlls="advapi32 comctl32 comdlg32 d2d1 d3d11 dbghelp dcomp dwmapi dwrite dxgi gdi32 imm32 kernel32
    msvcrt ole32 oleaut32 rpcrt4 shell32 shlwapi user32 version wininet winmm ws2_32"
imports=$(sed -n 's/^\tDLL Name: //p' <<<"$dump" | tr '[:upper:]' '[:lower:]' | sed 's/\.dll$//' | sort -u)
[ -n "$imports" ] || { echo "no import table found" >&2; exit 1; }
for dll in $imports; do
    if grep -qw "$dll" <<<"$system_dlls" || [[ $dll == api-ms-win-* ]]; then
        echo "imports $dll.dll (Windows)"
    else
        echo "imports $dll.dll, which is not part of Windows" >&2
        status=1
    fi
done

# The licence and the notices of what the module contains travel with it.
for f in LICENSE THIRD_PARTY_NOTICES.txt; do
    if cmp -s "$bundle/Contents/Resources/$f" "$(dirname "$0")/../../$f"; then
        echo "Contents/Resources/$f present"
    else
        echo "Contents/Resources/$f missing or not the repository's" >&2
        status=1
    fi
done

if [ -f "$bundle/Contents/Resources/moduleinfo.json" ]; then
    grep -q '"Name": "Brevalon"' "$bundle/Contents/Resources/moduleinfo.json" \
        || { echo "moduleinfo.json does not name Brevalon" >&2; status=1; }
    echo "moduleinfo.json present"
fi
exit $status
