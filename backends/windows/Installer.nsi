; The Windows installer: the dist folder into Program Files, a Start-menu shortcut, and an
; uninstaller registered under Apps & features. /S installs and uninstalls silently.
;   makensis -DVERSION=<version> -DVERSION_NUMERIC=x.y.z.0 -DDIST=<dist folder> -DICON=<.ico>
;            -DOUTFILE=<setup.exe> Installer.nsi
; The installer holds no file dates (SetDateSave off): one source gives the same setup.exe.
; A 64-bit installer for the 64-bit game: it runs where the game does.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
Name "Wispvire"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\Wispvire"
ShowInstDetails nevershow
SetDateSave off

VIProductVersion "${VERSION_NUMERIC}"
VIFileVersion "${VERSION_NUMERIC}"
VIAddVersionKey /LANG=1033 "ProductName" "Wispvire"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Wispvire ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "The Wispvire developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "The Wispvire developers, MIT licence"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Wispvire"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Wispvire"
  SetOutPath "$INSTDIR"
  File /r "${DIST}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Wispvire.lnk" "$INSTDIR\wispvire.exe" "" "$INSTDIR\wispvire.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Wispvire"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Wispvire"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\wispvire.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Wispvire.lnk"
  RMDir /r "$INSTDIR\MEDIA"
  RMDir /r "$INSTDIR\fonts"
  Delete "$INSTDIR\wispvire.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
