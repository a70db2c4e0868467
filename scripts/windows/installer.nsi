; The Windows x64 setup: puts the Brevalon.vst3 bundle into the system-wide VST3 folder
; (%CommonProgramFiles%\VST3), where every host looks, and registers an uninstaller.
; Built by scripts/windows/package.sh with makensis, which defines:
;   VERSION  the project's version (x.y.z)                       } from product.env, written from
;   MAKER    the maker's name shown in "Apps & features"          } the one declaration in CMakeLists.txt
;   BUNDLE   the staged, stripped Brevalon.vst3 folder on this machine
;   OUTFILE  the setup program to write

; The module is 64-bit only, and so is the Wine the tests run it in: a 32-bit setup would see the
; redirected 32-bit Common Files folder and registry view.
Target amd64-unicode
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include FileFunc.nsh
!include x64.nsh

Name "Brevalon ${VERSION}"
OutFile "${OUTFILE}"
; Where the uninstaller lives; the plug-in itself goes to the VST3 folder below.
InstallDir "$PROGRAMFILES64\${MAKER}\Brevalon"
BrandingText "${MAKER}"

!define VST3_DIR "$COMMONFILES64\VST3"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brevalon"
!define UNINSTALLER "Uninstall Brevalon.exe"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Brevalon"
VIAddVersionKey "CompanyName" "${MAKER}"
VIAddVersionKey "FileDescription" "Brevalon ${VERSION} VST3 setup (Windows x64)"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${MAKER}"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_TEXT "Brevalon is installed in ${VST3_DIR}\Brevalon.vst3. Let your host rescan its VST3 plug-ins to find it."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "Brevalon needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Brevalon VST3" SecVst3
    SectionIn RO
    ; A bundle from an earlier version goes first, so none of its files outlive the update.
    RMDir /r "${VST3_DIR}\Brevalon.vst3"
    SetOutPath "${VST3_DIR}"
    File /r "${BUNDLE}"

    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    ; EstimatedSize is in KiB.
    ${GetSize} "${VST3_DIR}\Brevalon.vst3" "/S=0K" $0 $1 $2
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Brevalon ${VERSION} (VST3, x64)"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "${VST3_DIR}\Brevalon.vst3"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${UNINSTALLER},0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the setup put down and nothing else: the user's presets and settings under
; %APPDATA%\OstrelAudio stay, so a reinstall finds them again.
Section "Uninstall"
    RMDir /r "${VST3_DIR}\Brevalon.vst3"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    ; The maker's folder only when no other product of ours is left in it.
    RMDir "$INSTDIR\.."
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
