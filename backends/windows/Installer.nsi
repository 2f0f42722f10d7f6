; The Windows installer, in the modern wizard's look: welcome, licence, for whom, components
; (a desktop shortcut besides the Start-menu one), folder, progress, and a finish page that
; can start the game. Only for the current user by default, without administrator rights
; (%LOCALAPPDATA%\Programs\Wispvire, registered under HKCU); for everyone it asks for them
; then, and only then (Program Files, HKLM). The uninstaller asks whether to keep the
; player's settings.
;   makensis -DVERSION=<version> -DVERSION_NUMERIC=x.y.z.0 -DDIST=<dist folder> -DICON=<.ico>
;            -DWIZARD=<164x314 .bmp> -DHEADER=<150x57 .bmp> -DOUTFILE=<setup.exe> Installer.nsi
; Command line: /S silent (for the current user, with both shortcuts; the uninstaller's /S
; keeps the settings), /ALLUSERS or /CURRENTUSER, /D=<folder> last.
; The installer holds no file dates (SetDateSave off): one source gives the same setup.exe.
Unicode true
; A 64-bit installer for the 64-bit game: it runs where the game does.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
SetDateSave off
ManifestDPIAware true

!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define APP "Wispvire"
!define EXE "wispvire.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Wispvire"
!define PUBLISHER "The Wispvire developers"
!define SITE "https://wispvire.org/"

Name "${APP}"
OutFile "${OUTFILE}"
BrandingText "${APP} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION_NUMERIC}"
VIFileVersion "${VERSION_NUMERIC}"
VIAddVersionKey /LANG=1033 "ProductName" "${APP}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${APP} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}, MIT licence"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${HEADER}"
!define MUI_HEADERIMAGE_UNBITMAP "${HEADER}"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

Var AllUsers        ; 1: for everyone (Program Files, HKLM); 0: for this user alone
Var Elevated        ; 1: started again with administrator rights, past the choice
Var DirFromCommandLine
Var ModeOnlyMe
Var ModeEveryone
Var SettingsDir     ; the player's own %APPDATA%\Wispvire, whoever installed
Var KeepSettings
Var KeepBox

!define MUI_WELCOMEPAGE_TITLE "Welcome to ${APP} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "This will install ${APP}, a shooting gallery: ducks take off from \
  the grass and fly about the screen, and you have three shots per wave to bring them down \
  with the mouse.$\r$\n$\r$\nIt needs no administrator rights unless you install it for \
  everyone on this computer.$\r$\n$\r$\nClick Next to continue."
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenElevated
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenElevated
!insertmacro MUI_PAGE_LICENSE "${DIST}\LICENSE.txt"
Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "&Launch ${APP}"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the &README (keys, settings)"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.ConfirmPage un.ConfirmPageLeave
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Everything below follows $AllUsers: the shell's folders and SHCTX (HKLM or HKCU).
!macro UseMode
  ${If} $AllUsers == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

; The folder given with /D, else the one this mode installed into before, else its default.
Function DefaultDir
  ${If} $DirFromCommandLine == ""
    ReadRegStr $R0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R0 != ""
      StrCpy $INSTDIR $R0
    ${ElseIf} $AllUsers == 1
      StrCpy $INSTDIR "$PROGRAMFILES64\${APP}"
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${APP}"
    ${EndIf}
  ${EndIf}
FunctionEnd

Function .onInit
  SetRegView 64
  StrCpy $DirFromCommandLine $INSTDIR
  ${GetParameters} $R0
  ; Installed for everyone already and not asked otherwise: the same again.
  StrCpy $AllUsers 0
  ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $R2 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R1 != ""
  ${AndIf} $R2 == ""
    StrCpy $AllUsers 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/CURRENTUSER" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/ELEVATED" $R1
  ${IfNot} ${Errors}
    StrCpy $Elevated 1
  ${EndIf}
  !insertmacro UseMode
  Call DefaultDir
FunctionEnd

Function SkipWhenElevated
  ${If} $Elevated == 1
    Abort
  ${EndIf}
FunctionEnd

Function ModePage
  Call SkipWhenElevated
  !insertmacro MUI_HEADER_TEXT "Choose Users" "Choose for whom to install ${APP}."
  nsDialogs::Create 1018
  Pop $R0
  ${NSD_CreateLabel} 0 0 100% 24u "Install ${APP} only for yourself, or for everyone who uses this \
    computer."
  Pop $R0
  ${NSD_CreateRadioButton} 10u 34u 100% 12u "Only for &me (no administrator rights needed)"
  Pop $ModeOnlyMe
  ${NSD_CreateRadioButton} 10u 52u 100% 12u "For &everyone on this computer (asks for \
    administrator rights)"
  Pop $ModeEveryone
  ${If} $AllUsers == 1
    ${NSD_Check} $ModeEveryone
  ${Else}
    ${NSD_Check} $ModeOnlyMe
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ModeEveryone $AllUsers
  ${If} $AllUsers == ${BST_CHECKED}
    StrCpy $AllUsers 1
    UserInfo::GetAccountType
    Pop $R0
    ${If} $R0 != "Admin"
      ; This process has no rights to give: the same installer again, elevated, from the
      ; components page on.
      ClearErrors
      ExecShell "runas" "$EXEPATH" "/ALLUSERS /ELEVATED"
      ${If} ${Errors}
        MessageBox MB_ICONEXCLAMATION "Installing for everyone needs administrator rights. \
          Choose 'Only for me' to install without them."
        Abort
      ${EndIf}
      Quit
    ${EndIf}
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  !insertmacro UseMode
  Call DefaultDir
FunctionEnd

Section "!${APP}" SecGame
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${DIST}\${EXE}"
  File "${DIST}\README.txt"
  File "${DIST}\LICENSE.txt"
  File "${DIST}\LICENSE-DejaVu.txt"
  File /r "${DIST}\MEDIA"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
SectionEnd

Section "Desktop shortcut" SecDesktop
  CreateShortcut "$DESKTOP\${APP}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
SectionEnd

; Apps & features, with the size of what was installed.
Section "-Register"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${SITE}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $R0 $R1 $R2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $R0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecGame} "The game, its pictures and sounds, and a \
    Start-menu shortcut."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "A shortcut to ${APP} on the desktop."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function un.onInit
  SetRegView 64
  ; The settings are the player's own, whichever way the game was installed.
  SetShellVarContext current
  StrCpy $SettingsDir "$APPDATA\${APP}"
  StrCpy $KeepSettings 1
  ; Registered for everyone from this folder: for everyone, which takes administrator rights.
  StrCpy $AllUsers 0
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 == $INSTDIR
    StrCpy $AllUsers 1
    UserInfo::GetAccountType
    Pop $R1
    ${If} $R1 != "Admin"
      ${GetParameters} $R2
      ClearErrors
      ExecShell "runas" "$INSTDIR\uninstall.exe" $R2
      ${If} ${Errors}
        MessageBox MB_ICONEXCLAMATION "${APP} was installed for everyone: removing it needs \
          administrator rights." /SD IDOK
      ${EndIf}
      Quit
    ${EndIf}
  ${EndIf}
  !insertmacro UseMode
FunctionEnd

; What goes, and the question whether the settings stay (asked only when there are some).
Function un.ConfirmPage
  !insertmacro MUI_HEADER_TEXT "Uninstall ${APP}" "Remove ${APP} from your computer."
  nsDialogs::Create 1018
  Pop $R0
  ${NSD_CreateLabel} 0 0 100% 12u "${APP} will be removed from this folder:"
  Pop $R0
  ${NSD_CreateText} 0 14u 100% 12u "$INSTDIR"
  Pop $R0
  SendMessage $R0 ${EM_SETREADONLY} 1 0
  StrCpy $KeepBox ""
  ${If} ${FileExists} "$SettingsDir\settings.ini"
    ${NSD_CreateLabel} 0 40u 100% 24u "Your settings (the mute, the whole screen or the window \
      and its place, the block size) are kept in $SettingsDir\settings.ini."
    Pop $R0
    ${NSD_CreateCheckbox} 0 66u 100% 12u "&Keep my settings for a later install"
    Pop $KeepBox
    ${NSD_Check} $KeepBox
  ${EndIf}
  GetDlgItem $R0 $HWNDPARENT 1
  SendMessage $R0 ${WM_SETTEXT} 0 "STR:$(^UninstallBtn)"
  nsDialogs::Show
FunctionEnd

Function un.ConfirmPageLeave
  ${If} $KeepBox != ""
    ${NSD_GetState} $KeepBox $R0
    ${If} $R0 != ${BST_CHECKED}
      StrCpy $KeepSettings 0
    ${EndIf}
  ${EndIf}
FunctionEnd

; Only what the installer put there: anything else the player keeps in the folder stays.
Section "Uninstall"
  Delete "$SMPROGRAMS\${APP}.lnk"
  Delete "$DESKTOP\${APP}.lnk"
  RMDir /r "$INSTDIR\MEDIA"
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\LICENSE-DejaVu.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${If} $KeepSettings == 0
    Delete "$SettingsDir\settings.ini"
    RMDir "$SettingsDir"
  ${EndIf}
SectionEnd
