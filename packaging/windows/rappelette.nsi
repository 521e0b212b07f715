; The installer of Rappelette for one user, without administrator rights.
; makensis -DVERSION=x.y.z -DSOURCE=<folder of the files> -DOUTFILE=<installer> rappelette.nsi
; (scripts/package-windows gives these.)

Unicode true
!include "MUI2.nsh"

Name "Rappelette"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Rappelette"
InstallDirRegKey HKCU "Software\Rappelette" "InstallDir"
SetCompressor /SOLID lzma
BrandingText "Rappelette ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1036 "ProductName" "Rappelette"
VIAddVersionKey /LANG=1036 "FileDescription" "Installation de Rappelette"
VIAddVersionKey /LANG=1036 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "LegalCopyright" "Rappelette"

!define MUI_ICON "${ICONS}\ravelot.ico"
!define MUI_UNICON "${ICONS}\ravelot.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\ravelot.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Lancer Rappelette maintenant"
!define MUI_FINISHPAGE_RUN_FUNCTION LaunchInDataFolder
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Lisez-moi.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Afficher le Lisez-moi"
; Esc, Annuler or the close box ask before leaving an installation half made; Non is the default.
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_CANCEL_DEFAULT
!define MUI_ABORTWARNING_TEXT "Voulez-vous vraiment quitter l'installation de Rappelette ?"
!define MUI_UNABORTWARNING
!define MUI_UNABORTWARNING_CANCEL_DEFAULT
!define MUI_UNABORTWARNING_TEXT "Voulez-vous vraiment quitter la désinstallation de Rappelette ?"
; The program reads its files from the current folder: every shortcut starts it in the data folder.
!define DATA "$APPDATA\Rappelette"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Rappelette va être retiré de votre ordinateur. Votre agenda et vos réglages sont gardés : ils restent dans ${DATA}."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Rappelette est désinstallé"
!define MUI_FINISHPAGE_TEXT "Le programme est retiré. Votre agenda et vos réglages sont gardés dans ${DATA} : une nouvelle installation les retrouvera."
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "French"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Rappelette"

Section "Rappelette (obligatoire)" SecProgram
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${SOURCE}\ravelot.exe"
  File "${SOURCE}\rappelette-agenda.exe"
  File "${SOURCE}\ravelot.wav"
  File "${SOURCE}\Lisez-moi.txt"
  File "${SOURCE}\Guide de Rappelette.txt"
  WriteUninstaller "$INSTDIR\Desinstaller.exe"

  ; The agenda is the user's: made once, never replaced nor removed.
  CreateDirectory "${DATA}"
  SetOutPath "${DATA}"
  SetOverwrite off
  File "${SOURCE}\ravelot.wav"
  SetOverwrite on

  WriteRegStr HKCU "Software\Rappelette" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Rappelette"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Rappelette"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ravelot.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Desinstaller.exe"'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Short names: the list of the components page is narrow.
Section "Menu Démarrer" SecStartMenu
  SetShellVarContext current
  CreateDirectory "$SMPROGRAMS\Rappelette"
  SetOutPath "${DATA}"
  CreateShortCut "$SMPROGRAMS\Rappelette\Rappelette.lnk" "$INSTDIR\ravelot.exe" "--menu" \
    "$INSTDIR\ravelot.exe" 0 SW_SHOWNORMAL "" "Les évènements du jour"
  CreateShortCut "$SMPROGRAMS\Rappelette\Agenda Rappelette.lnk" "$INSTDIR\rappelette-agenda.exe" \
    "fenetre" "$INSTDIR\ravelot.exe" 0 SW_SHOWNORMAL "" "Ajouter et modifier les évènements"
  CreateShortCut "$SMPROGRAMS\Rappelette\Dossier de l'agenda.lnk" "${DATA}"
  CreateShortCut "$SMPROGRAMS\Rappelette\Lisez-moi.lnk" "$INSTDIR\Lisez-moi.txt"
  CreateShortCut "$SMPROGRAMS\Rappelette\Guide de Rappelette.lnk" "$INSTDIR\Guide de Rappelette.txt"
  CreateShortCut "$SMPROGRAMS\Rappelette\Désinstaller Rappelette.lnk" "$INSTDIR\Desinstaller.exe"
SectionEnd

Section "Ouverture de session" SecStartup
  SetShellVarContext current
  SetOutPath "${DATA}"
  CreateShortCut "$SMSTARTUP\Rappelette.lnk" "$INSTDIR\ravelot.exe" "" "$INSTDIR\ravelot.exe" 0
SectionEnd

Function LaunchInDataFolder
  SetOutPath "${DATA}"
  Exec '"$INSTDIR\ravelot.exe"'
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  ; The program only: the agenda and the settings in the data folder stay.
  Delete "$INSTDIR\ravelot.exe"
  Delete "$INSTDIR\rappelette-agenda.exe"
  Delete "$INSTDIR\ravelot.wav"
  Delete "$INSTDIR\Lisez-moi.txt"
  Delete "$INSTDIR\Guide de Rappelette.txt"
  Delete "$INSTDIR\Desinstaller.exe"
  RMDir "$INSTDIR"
  DetailPrint "Agenda et réglages gardés dans ${DATA}"
  Delete "$SMPROGRAMS\Rappelette\Rappelette.lnk"
  Delete "$SMPROGRAMS\Rappelette\Agenda Rappelette.lnk"
  Delete "$SMPROGRAMS\Rappelette\Dossier de l'agenda.lnk"
  Delete "$SMPROGRAMS\Rappelette\Lisez-moi.lnk"
  Delete "$SMPROGRAMS\Rappelette\Guide de Rappelette.lnk"
  Delete "$SMPROGRAMS\Rappelette\Désinstaller Rappelette.lnk"
  RMDir "$SMPROGRAMS\Rappelette"
  Delete "$SMSTARTUP\Rappelette.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Rappelette"
SectionEnd

LangString DESC_Program ${LANG_FRENCH} "Le programme, l'éditeur d'agenda, le son d'accueil et le Lisez-moi."
LangString DESC_StartMenu ${LANG_FRENCH} "Un dossier Rappelette dans le menu Démarrer : le programme, le dossier de l'agenda, le Lisez-moi, la désinstallation."
LangString DESC_Startup ${LANG_FRENCH} "Rappelette se lance à chaque ouverture de session et annonce les évènements du jour."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_Program)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecStartMenu} $(DESC_StartMenu)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecStartup} $(DESC_Startup)
!insertmacro MUI_FUNCTION_DESCRIPTION_END
