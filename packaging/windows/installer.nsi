# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer of Zarvik Reader (scripts/build-windows.sh runs
# makensis with VERSION, STAGE: the zip's folder, LISTS: its file lists,
# MARKER: the file that tells the program it was installed, ICON, OUTFILE).
#
# For the current user by default and with /S: no administrator needed.
# For all users when started as administrator and chosen (or /ALLUSERS).
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include MUI2.nsh
!include nsDialogs.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include WinMessages.nsh

!define PRODUCT "Zarvik Reader"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZarvikReader"
!define PROGID "ZarvikReader.csv"
!define USER_ENVIRONMENT "Environment"
!define SYSTEM_ENVIRONMENT "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "Tamsor"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "GPL-3.0-or-later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

Var all_users
Var mode_me
Var mode_all

Page custom choose_mode leave_mode
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\zarvik-reader.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

# Whether this process may write for every user (started as administrator).
!macro IS_ADMIN result
  UserInfo::GetAccountType
  Pop ${result}
!macroend

Function .onInit
  SetRegView 64
  StrCpy $all_users 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    !insertmacro IS_ADMIN $R2
    ${If} $R2 != "Admin"
      MessageBox MB_OK|MB_ICONSTOP "Installing for all users needs a start as administrator." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    StrCpy $all_users 1
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
  ${EndIf}
FunctionEnd

Function choose_mode
  !insertmacro MUI_HEADER_TEXT "Installation for" "Install ${PRODUCT} for you alone, or for every user of this computer."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 10u 100% 12u "For me only (no administrator needed)"
  Pop $mode_me
  ${NSD_CreateRadioButton} 0 30u 100% 12u "For all users of this computer (start this setup as administrator)"
  Pop $mode_all
  ${NSD_Check} $mode_me
  ${If} $all_users == 1
    ${NSD_Check} $mode_all
    ${NSD_Uncheck} $mode_me
  ${EndIf}
  !insertmacro IS_ADMIN $R2
  ${If} $R2 != "Admin"
    EnableWindow $mode_all 0
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function leave_mode
  ${NSD_GetState} $mode_all $R0
  ${If} $R0 == ${BST_CHECKED}
    StrCpy $all_users 1
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
  ${Else}
    StrCpy $all_users 0
    StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
  ${EndIf}
FunctionEnd

# Adds (+) or removes (-) the install folder in the PATH of the user or of
# the system. A PATH longer than NSIS can hold is left as it is: writing it
# back would cut it.
!macro EDIT_PATH un sign
Function ${un}edit_path
  ${If} $all_users == 1
    ReadRegStr $R0 HKLM "${SYSTEM_ENVIRONMENT}" "Path"
  ${Else}
    ReadRegStr $R0 HKCU "${USER_ENVIRONMENT}" "Path"
  ${EndIf}
  StrLen $R1 $R0
  ${If} $R1 >= ${NSIS_MAX_STRLEN}
    DetailPrint "PATH is too long to change here; left as it is"
    Return
  ${EndIf}
  ${If} $R0 == ""
    StrCpy $R2 "${sign}" 1
    ${If} $R2 == "+"
      StrCpy $R0 "$INSTDIR"
    ${Else}
      Return
    ${EndIf}
  ${Else}
    ${${un}WordAdd} "$R0" ";" "${sign}$INSTDIR" $R0
  ${EndIf}
  ${If} $all_users == 1
    WriteRegExpandStr HKLM "${SYSTEM_ENVIRONMENT}" "Path" "$R0"
  ${Else}
    ${If} $R0 == ""
      DeleteRegValue HKCU "${USER_ENVIRONMENT}" "Path"
    ${Else}
      WriteRegExpandStr HKCU "${USER_ENVIRONMENT}" "Path" "$R0"
    ${EndIf}
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
FunctionEnd
!macroend
!insertmacro EDIT_PATH "" "+"
!insertmacro EDIT_PATH "un." "-"

Section "Install"
  SetRegView 64
  ${If} $all_users == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
  !include "${LISTS}/files.nsh"
  SetOutPath "$INSTDIR"
  # The program keeps meters.txt and its logs in the user's folder, not here.
  FileOpen $0 "$INSTDIR\${MARKER}" w
  FileWrite $0 "Installed by the ${PRODUCT} setup: the meter list is kept in %APPDATA%\Tamsor\ZarvikReader.$\r$\n"
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\zarvik-reader.exe"
  Call register
  Call edit_path
SectionEnd

# The uninstall entry and "Open with" for .csv (never the default program).
!macro REGISTER root
  WriteRegStr ${root} "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr ${root} "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr ${root} "${UNINSTALL_KEY}" "Publisher" "Tamsor"
  WriteRegStr ${root} "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zarvik-reader.exe,0"
  WriteRegStr ${root} "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr ${root} "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr ${root} "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD ${root} "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD ${root} "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD ${root} "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegStr ${root} "Software\Classes\${PROGID}" "" "Zarvik Reader value log"
  WriteRegStr ${root} "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\zarvik-reader.exe,0"
  WriteRegStr ${root} "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\zarvik-reader.exe" "%1"'
  WriteRegStr ${root} "Software\Classes\.csv\OpenWithProgids" "${PROGID}" ""
  WriteRegStr ${root} "Software\Classes\Applications\zarvik-reader.exe" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr ${root} "Software\Classes\Applications\zarvik-reader.exe\SupportedTypes" ".csv" ""
  WriteRegStr ${root} "Software\Classes\Applications\zarvik-reader.exe\shell\open\command" "" '"$INSTDIR\zarvik-reader.exe" "%1"'
!macroend
!macro UNREGISTER root
  DeleteRegKey ${root} "${UNINSTALL_KEY}"
  DeleteRegKey ${root} "Software\Classes\${PROGID}"
  DeleteRegValue ${root} "Software\Classes\.csv\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty ${root} "Software\Classes\.csv\OpenWithProgids"
  DeleteRegKey /ifempty ${root} "Software\Classes\.csv"
  DeleteRegKey ${root} "Software\Classes\Applications\zarvik-reader.exe"
!macroend

Function register
  ${If} $all_users == 1
    !insertmacro REGISTER HKLM
  ${Else}
    !insertmacro REGISTER HKCU
  ${EndIf}
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
FunctionEnd

Function un.onInit
  SetRegView 64
  # Installed for all users when the machine's entry names this folder.
  StrCpy $all_users 0
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 == $INSTDIR
    !insertmacro IS_ADMIN $R2
    ${If} $R2 != "Admin"
      MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} was installed for all users: start its uninstaller as administrator." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    StrCpy $all_users 1
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetRegView 64
  ${If} $all_users == 1
    SetShellVarContext all
    !insertmacro UNREGISTER HKLM
  ${Else}
    SetShellVarContext current
    !insertmacro UNREGISTER HKCU
  ${EndIf}
  Call un.edit_path
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !include "${LISTS}/unfiles.nsh"
  Delete "$INSTDIR\${MARKER}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  # The user's own data stay unless the user says otherwise (and always in a
  # silent uninstall). Logs in a folder of the user's choice are never touched.
  SetShellVarContext current
  MessageBox MB_YESNO|MB_DEFBUTTON2|MB_ICONQUESTION \
    "Remove your meter list, your settings and the logs kept with them as well?$\r$\n$\r$\n$APPDATA\Tamsor\ZarvikReader$\r$\n$APPDATA\Tamsor\ZarvikReader.ini$\r$\n$LOCALAPPDATA\Tamsor\zarvik-logger (the logger's queue)$\r$\n$\r$\nLogs in a folder you chose elsewhere stay." \
    /SD IDNO IDYES remove_data
  Goto done
remove_data:
  RMDir /r "$APPDATA\Tamsor\ZarvikReader"
  Delete "$APPDATA\Tamsor\ZarvikReader.ini"
  RMDir /r "$LOCALAPPDATA\Tamsor\zarvik-logger"
  RMDir "$APPDATA\Tamsor"
  RMDir "$LOCALAPPDATA\Tamsor"
done:
SectionEnd
