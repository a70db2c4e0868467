; The Windows x64 setup: puts the Brevalon.vst3 bundle into the system-wide VST3 folder
; (%CommonProgramFiles%\VST3), where every host looks, and registers an uninstaller.
; Built by scripts/windows/make_setup.sh with makensis, which defines:
;   VERSION      the product's version (x.y.z)           } from product.env, which CMakeLists.txt
;   MAKER        the maker's name                        } writes from the project's one
;   COPYRIGHT    the copyright line                      } declaration of them
;   SUPPORT_URL  the support page                        }
;   STAGE        the folder package.sh prepared: Brevalon.vst3 (stripped), LICENSE.txt (the
;                licence and the third-party notices, for the licence page) and Brevalon.ico
;   OUTFILE      the setup program to write
;
; Exit status: 0 installed or removed; 1 cancelled by the user; 2 the module is in use (a host has
; it loaded) and the user chose Cancel, or the setup ran silently: nothing was changed; 3 a newer
; version is installed and the user declined, or the setup ran silently: nothing was changed; 4 the
; new files could not be written: nothing was changed. Every run appends what it did to
; %TEMP%\Brevalon-setup.log.

; The module is 64-bit only, and so is the Wine the tests run it in: a 32-bit setup would see the
; redirected 32-bit Common Files folder and registry view.
Target amd64-unicode
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include WordFunc.nsh
!include x64.nsh

Name "Brevalon ${VERSION}"
OutFile "${OUTFILE}"
; Where the uninstaller lives; the plug-in itself goes to the VST3 folder below.
InstallDir "$PROGRAMFILES64\${MAKER}\Brevalon"
BrandingText "${MAKER}"

!define VST3_DIR "$COMMONFILES64\VST3"
!define BUNDLE_DIR "${VST3_DIR}\Brevalon.vst3"
!define MODULE "${BUNDLE_DIR}\Contents\x86_64-win\Brevalon.vst3"
; The new bundle is written beside the installed one first and swapped in only when complete, so
; a failure at any step leaves the installed copy as it was.
!define STAGING_DIR "${VST3_DIR}\Brevalon.vst3.new"
!define REPLACED_DIR "${VST3_DIR}\Brevalon.vst3.old"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brevalon"
!define UNINSTALLER "Uninstall Brevalon.exe"
!define LOG_FILE "$TEMP\Brevalon-setup.log"
!define CLEANER "Brevalon-uninstall-cleanup.exe"

!define EXIT_MODULE_IN_USE 2
!define EXIT_NEWER_INSTALLED 3
!define EXIT_CANNOT_WRITE 4

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Brevalon"
VIAddVersionKey "CompanyName" "${MAKER}"
; NSIS gives the uninstaller it writes the setup's version resource, so these strings describe both.
VIAddVersionKey "FileDescription" "Brevalon ${VERSION} VST3 installer and uninstaller (Windows x64)"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey "InternalName" "Brevalon installer"

!define MUI_ICON "${STAGE}\Brevalon.ico"
!define MUI_UNICON "${STAGE}\Brevalon.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_TEXT "Brevalon is installed in ${BUNDLE_DIR}. Let your host rescan its VST3 plug-ins to find it."
!define MUI_FINISHPAGE_LINK "Brevalon's support page"
!define MUI_FINISHPAGE_LINK_LOCATION "${SUPPORT_URL}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

; The confirmation names both places the uninstaller removes: the page's own path field shows only
; the uninstaller's folder.
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Brevalon's VST3 plug-in will be removed from ${BUNDLE_DIR} and its uninstaller from the folder below. Your presets and settings under %APPDATA%\OstrelAudio stay."
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION "Uninstaller folder:"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Shows TEXT in the details list and appends it to the log file (a silent run shows nothing).
; Clears the error flag.
!macro Log TEXT
    DetailPrint "${TEXT}"
    ClearErrors
    FileOpen $9 "${LOG_FILE}" a
    ${IfNot} ${Errors}
        FileSeek $9 0 END
        FileWrite $9 "${TEXT}$\r$\n"
        FileClose $9
    ${EndIf}
    ClearErrors
!macroend

; Logs TEXT, tells the user (unless silent) and ends the run with exit status CODE.
!macro Fail CODE TEXT
    !insertmacro Log "${TEXT}"
    MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
    SetErrorLevel ${CODE}
    Abort "${TEXT}"
!macroend

; Waits until no program has the installed module open: a host that has loaded it keeps Windows
; from replacing or deleting it. Pushes 1 when the module is free (or absent), 0 when the user
; gave up (always so when silent). Defined once for the setup and once for the uninstaller.
!macro DEFINE_MODULE_CHECK PREFIX
Function ${PREFIX}WaitForModuleFree
    retry:
    ${IfNot} ${FileExists} "${MODULE}"
        Push 1
        Return
    ${EndIf}
    ClearErrors
    ; Read and write without truncating; fails while a host has the module loaded or any program
    ; holds it without sharing.
    FileOpen $0 "${MODULE}" a
    ${IfNot} ${Errors}
        FileClose $0
        Push 1
        Return
    ${EndIf}
    !insertmacro Log "The installed module ${MODULE} is in use by another program, most likely an audio host or its plug-in scanner."
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Brevalon's installed module is in use by another program, most likely your audio host or its plug-in scanner:$\r$\n$\r$\n${MODULE}$\r$\n$\r$\nClose that program, then click Retry. Cancel leaves the installed copy as it is." /SD IDCANCEL IDRETRY retry
    Push 0
FunctionEnd
!macroend
!insertmacro DEFINE_MODULE_CHECK ""
!insertmacro DEFINE_MODULE_CHECK "un."

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "Brevalon needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    !insertmacro Log "Brevalon ${VERSION} setup started."

    ; An older setup must not silently replace a newer installed version.
    ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $R0 != ""
        ${VersionCompare} "$R0" "${VERSION}" $R1
        ${If} $R1 == 1
            !insertmacro Log "Brevalon $R0 is installed, newer than this setup's ${VERSION}."
            MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "Brevalon $R0 is installed, which is newer than this setup's version ${VERSION}.$\r$\n$\r$\nReplace it with the older version?" /SD IDNO IDYES keep_going
            !insertmacro Log "Nothing was changed: the newer version stays installed."
            SetErrorLevel ${EXIT_NEWER_INSTALLED}
            Quit
            keep_going:
            !insertmacro Log "The user chose to replace $R0 with ${VERSION}."
        ${EndIf}
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
    ; The copy the uninstaller leaves behind to delete it: tries for ten seconds (its parent has
    ; ended by then), then removes itself at the next restart.
    ClearErrors
    ${GetOptions} $CMDLINE "/CLEANUP" $R0
    ${IfNot} ${Errors}
        ${For} $R1 1 50
            Delete "$INSTDIR\${UNINSTALLER}"
            ${IfNot} ${FileExists} "$INSTDIR\${UNINSTALLER}"
                ${Break}
            ${EndIf}
            Sleep 200
        ${Next}
        RMDir "$INSTDIR"
        ; The maker's folder only when no other product of ours is left in it.
        RMDir "$INSTDIR\.."
        Delete /REBOOTOK "$EXEPATH"
        Quit
    ${EndIf}
FunctionEnd

Section "Brevalon VST3" SecVst3
    SectionIn RO
    ; Outside the folders renamed below.
    SetOutPath "$TEMP"

    RMDir /r "${STAGING_DIR}"
    RMDir /r "${REPLACED_DIR}"
    ClearErrors
    SetOutPath "${STAGING_DIR}"
    File /nonfatal /r "${STAGE}\Brevalon.vst3\*"
    ${If} ${Errors}
        SetOutPath "$TEMP"
        RMDir /r "${STAGING_DIR}"
        !insertmacro Fail ${EXIT_CANNOT_WRITE} "Could not write the new files into ${VST3_DIR}. Nothing was changed."
    ${EndIf}
    SetOutPath "$TEMP"

    Call WaitForModuleFree
    Pop $0
    ${If} $0 != 1
        RMDir /r "${STAGING_DIR}"
        !insertmacro Fail ${EXIT_MODULE_IN_USE} "Brevalon was not installed: its module is in use by another program (close your audio host and run the setup again). The installed copy was left as it was."
    ${EndIf}

    ; The swap: the installed bundle aside, the new one in, then the old one away.
    ${If} ${FileExists} "${BUNDLE_DIR}\*.*"
        ClearErrors
        Rename "${BUNDLE_DIR}" "${REPLACED_DIR}"
        ${If} ${Errors}
            RMDir /r "${STAGING_DIR}"
            !insertmacro Fail ${EXIT_MODULE_IN_USE} "Brevalon was not installed: the installed bundle ${BUNDLE_DIR} could not be moved (a program has one of its files open; close your audio host and run the setup again). The installed copy was left as it was."
        ${EndIf}
    ${EndIf}
    ClearErrors
    Rename "${STAGING_DIR}" "${BUNDLE_DIR}"
    ${If} ${Errors}
        Rename "${REPLACED_DIR}" "${BUNDLE_DIR}"
        RMDir /r "${STAGING_DIR}"
        !insertmacro Fail ${EXIT_CANNOT_WRITE} "Brevalon was not installed: the new bundle could not be put in place. The installed copy was left as it was."
    ${EndIf}
    RMDir /r "${REPLACED_DIR}"

    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    ; EstimatedSize is in KiB.
    ${GetSize} "${BUNDLE_DIR}" "/S=0K" $0 $1 $2
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Brevalon ${VERSION} (VST3, x64)"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${SUPPORT_URL}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "${SUPPORT_URL}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "${BUNDLE_DIR}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${UNINSTALLER},0"
    ; The uninstaller runs in place (_?=), not from the copy in the temporary folder an NSIS
    ; uninstaller otherwise starts and leaves at once: whoever runs it gets its real exit status.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}" _?=$INSTDIR'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    !insertmacro Log "Brevalon ${VERSION} is installed in ${BUNDLE_DIR}."
SectionEnd

; Removes what the setup put down and nothing else: the user's presets and settings under
; %APPDATA%\OstrelAudio stay, so a reinstall finds them again. Nothing is removed while the module
; is in use, so the product stays whole and listed in "Apps & features".
Section "Uninstall"
    SetOutPath "$TEMP"
    Call un.WaitForModuleFree
    Pop $0
    ${If} $0 != 1
        !insertmacro Fail ${EXIT_MODULE_IN_USE} "Brevalon was not removed: its module is in use by another program (close your audio host and run the uninstaller again). Nothing was changed."
    ${EndIf}

    ClearErrors
    RMDir /r "${BUNDLE_DIR}"
    ${If} ${FileExists} "${BUNDLE_DIR}\*.*"
        !insertmacro Fail ${EXIT_MODULE_IN_USE} "Brevalon was not completely removed: files in ${BUNDLE_DIR} are in use. Close your audio host and run the uninstaller again."
    ${EndIf}
    DeleteRegKey HKLM "${UNINSTALL_KEY}"

    ; Running in place, the uninstaller cannot delete itself: a copy in the temporary folder waits
    ; for it to end, then deletes it and its folder (un.onInit, /CLEANUP).
    Delete "$INSTDIR\${UNINSTALLER}"
    ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
        CopyFiles /SILENT "$EXEPATH" "$TEMP\${CLEANER}"
        Exec '"$TEMP\${CLEANER}" /S /CLEANUP _?=$INSTDIR'
    ${EndIf}
    RMDir "$INSTDIR"
    ; The maker's folder only when no other product of ours is left in it.
    RMDir "$INSTDIR\.."
    !insertmacro Log "Brevalon was removed from ${BUNDLE_DIR}."
SectionEnd
