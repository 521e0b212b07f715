#!/usr/bin/env bash
# The Windows installer run under Wine (its 32-bit side: NSIS makes 32-bit programs), on the
# display of $DISPLAY, in a Wine prefix of its own:
#   1. through its pages, driven by keys: welcome, Esc and its question (answered Non), the
#      components, the folder, the end page (its two boxes unticked); every page photographed;
#   2. every file, each shortcut, the Startup entry (read back by rappelette-agenda.exe
#      demarrage etat), the uninstall entry in the registry; « Agenda Rappelette » started from
#      the Start menu's shortcut opens the window, not minimised, on the agenda's folder;
#   3. the uninstaller, silent (/S): the program gone, the agenda kept;
#   4. the installer silent (/S); rappelette-agenda demarrage takes the Startup shortcut off and
#      makes it again; then the uninstaller through its pages, which say where the agenda is
#      kept: the agenda kept again (the shortcut the editor made goes too).
# Screenshots land in <windows build>/installer.
#
#   tests/wine/installer_wine.sh <windows build> <installer.exe>
set -euo pipefail

win="$(cd "$1" && pwd)"
installer="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
out="$win/installer"
export WINEDEBUG=-all
export WINEPREFIX="$out/prefix"
export LC_ALL=fr_FR.UTF-8
wine=/usr/bin/wine
[ -n "${DISPLAY:-}" ] || { echo "installer_wine: no DISPLAY" >&2; exit 2; }
[ -x /usr/lib/wine/wine ] || { echo "ÉCHEC : le côté 32 bits de Wine (wine32) manque" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out"
pids=()
finish() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap finish EXIT
fail() {
    echo "ÉCHEC installer_wine: $*" >&2
    import -window root "$out/echec.png" 2>/dev/null || true
    exit 1
}
step() { echo "--- $*"; }
shot() { sleep 1; import -window root "$out/$1.png"; }

"$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot"
user="$WINEPREFIX/drive_c/users/$(id -un)"
prog="$user/AppData/Local/Programs/Rappelette"
data="$user/AppData/Roaming/Rappelette"
menu="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
startup="$menu/StartUp/Rappelette.lnk"
program_files=(ravelot.exe rappelette-agenda.exe ravelot.wav Lisez-moi.txt
               "Guide de Rappelette.txt" Desinstaller.exe)
agenda_shortcut="$menu/Rappelette/Agenda Rappelette.lnk"
shortcuts=("$menu/Rappelette/Rappelette.lnk" "$agenda_shortcut" "$menu/Rappelette/Dossier de l'agenda.lnk"
           "$menu/Rappelette/Lisez-moi.lnk" "$menu/Rappelette/Guide de Rappelette.lnk"
           "$menu/Rappelette/Désinstaller Rappelette.lnk" "$startup")

windows_named() { { xdotool search --name "^$1 *\$" 2>/dev/null || true; } | wc -l; }
wait_windows() {  # caption, how many, seconds
    local deadline=$((SECONDS + $3))
    while [ $SECONDS -lt $deadline ]; do
        [ "$(windows_named "$1")" -ge "$2" ] && return 0
        sleep 0.2
    done
    return 1
}
key() {  # keys for the installer's window (the newest of that caption: a question on top)
    local w="" i
    # A window list read while a page is being replaced may come back empty: read it again.
    for i in $(seq 50); do
        w="$(xdotool search --name "^$caption *\$" 2>/dev/null | tail -n1 || true)"
        [ -n "$w" ] && break
        sleep 0.2
    done
    [ -n "$w" ] || fail "plus de fenêtre « $caption »"
    xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
    xdotool key "$@"
}
wait_exit() {  # pid, seconds
    local deadline=$((SECONDS + $2))
    while kill -0 "$1" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}
# A shortcut's strings are UTF-16: without its zero bytes, an ASCII piece of a path reads plainly.
shortcut_has() { tr -d '\0' <"$1" | grep -aqF "$2"; }
# The folder as Windows names it, from the Unix one in the prefix.
windows_path() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }

check_installed() {
    local f
    for f in "${program_files[@]}"; do [ -f "$prog/$f" ] || fail "$1 : $f manque"; done
    [ -f "$data/ravelot.wav" ] || fail "$1 : le son du dossier de l'agenda manque"
    for f in "${shortcuts[@]}"; do [ -f "$f" ] || fail "$1 : raccourci absent : $f"; done
    shortcut_has "$menu/Rappelette/Rappelette.lnk" 'Programs\Rappelette\ravelot.exe' ||
        fail "$1 : le raccourci du menu ne lance pas ravelot.exe"
    shortcut_has "$menu/Rappelette/Rappelette.lnk" 'Roaming\Rappelette' ||
        fail "$1 : le raccourci du menu ne part pas du dossier de l'agenda"
    shortcut_has "$agenda_shortcut" 'Programs\Rappelette\rappelette-agenda.exe' ||
        fail "$1 : « Agenda Rappelette » ne lance pas rappelette-agenda.exe"
    shortcut_has "$agenda_shortcut" 'fenetre' || fail "$1 : « Agenda Rappelette » n'ouvre pas la fenêtre"
    shortcut_has "$agenda_shortcut" 'Roaming\Rappelette' ||
        fail "$1 : « Agenda Rappelette » ne part pas du dossier de l'agenda"
    "$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Rappelette' \
        /v UninstallString >/dev/null 2>&1 || fail "$1 : pas d'entrée de désinstallation"
    # The Startup entry as the editor reads it back: ravelot.exe, started in the agenda's folder.
    local state
    state="$(cd "$data" && "$wine" "$prog/rappelette-agenda.exe" demarrage etat 2>&1 | tr -d '\r')" ||
        fail "$1 : demarrage etat : $state"
    printf '%s\n' "$state" | grep -qF "$(windows_path "$data")" ||
        fail "$1 : l'entrée de démarrage ne nomme pas le dossier de l'agenda : $state"
    echo "$1 : ${#program_files[@]} fichiers, ${#shortcuts[@]} raccourcis, l'entrée de démarrage : $state"
}
check_removed() {
    local f
    for f in "${program_files[@]}"; do [ ! -e "$prog/$f" ] || fail "$1 : $f reste"; done
    [ ! -e "$prog" ] || fail "$1 : le dossier du programme reste"
    for f in "${shortcuts[@]}"; do [ ! -e "$f" ] || fail "$1 : raccourci resté : $f"; done
    [ ! -e "$menu/Rappelette" ] || fail "$1 : le dossier du menu Démarrer reste"
    ! "$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Rappelette' \
        >/dev/null 2>&1 || fail "$1 : l'entrée de désinstallation reste"
    [ "$(cat "$data/EPHEMERI.rpl")" = "mon agenda" ] || fail "$1 : l'agenda n'est pas gardé"
    [ -f "$data/ravelot.wav" ] || fail "$1 : le son du dossier de l'agenda n'est pas gardé"
}
# The uninstaller copies itself away and returns at once: its work is done when the program's
# folder is gone.
wait_removed() {
    local deadline=$((SECONDS + 120))
    while [ -e "$prog" ] && [ $SECONDS -lt $deadline ]; do sleep 0.5; done
    sleep 1
}

step "1. l'installation page par page"
caption="Installation de Rappelette"
"$wine" "$installer" >/dev/null 2>&1 &
pids+=($!)
inst=$!
wait_windows "$caption" 1 120 || fail "l'installateur ne s'ouvre pas"
shot 1-bienvenue
before="$(windows_named "$caption")"
key Escape
wait_windows "$caption" "$((before + 1))" 20 || fail "Échap quitte sans rien demander"
shot 2-echap-question
key Return  # Non is the default: the installation goes on
sleep 1
kill -0 "$inst" 2>/dev/null || fail "l'installateur a quitté sur Échap puis Entrée"
[ "$(windows_named "$caption")" -eq "$before" ] || fail "la question d'Échap ne s'est pas fermée"
key Return
shot 3-composants
key Return
shot 4-dossier
key Return
deadline=$((SECONDS + 120))
until [ -f "$prog/Desinstaller.exe" ] && [ -f "$startup" ]; do
    [ $SECONDS -lt $deadline ] || fail "l'installation ne finit pas"
    sleep 0.5
done
shot 5-fin
key space Tab space  # neither launch the program nor open the read-me
shot 6-fin-decochee
key alt+f
wait_exit "$inst" 60 || fail "l'installateur ne se ferme pas"
check_installed "installation par pages"

step "1b. « Agenda Rappelette » du menu Démarrer ouvre la fenêtre sur le dossier de l'agenda"
editor() { (cd "$data" && "$wine" "$prog/rappelette-agenda.exe" "$@" 2>&1 | tr -d '\r'); }
editor ajouter 02/05/1950 a "Anniversaire de Mamie" >/dev/null || fail "ajouter dans le dossier de l'agenda"
# Started as the Start menu starts it: the shortcut opened by the shell, from another folder.
(cd "$out" && "$wine" start /unix "$agenda_shortcut" >/dev/null 2>&1) &
pids+=($!)
wait_windows "Agenda de Rappelette" 1 120 || fail "« Agenda Rappelette » n'ouvre pas la fenêtre"
sleep 2
shot 1b-agenda
seen="$("$wine" "$win/tests/wine/fenetres_wine.exe" "Agenda de Rappelette" 2>/dev/null | tr -d '\r')" ||
    fail "la fenêtre de l'agenda ne se lit pas"
printf '%s\n' "$seen" | grep -q '^window [0-9]* [0-9]* 0 ' ||
    fail "la fenêtre de l'agenda s'ouvre réduite : $seen"
printf '%s\n' "$seen" | grep -qF "1 évènement affiché" ||
    fail "la fenêtre ne montre pas l'agenda du dossier : $seen"
caption="Agenda de Rappelette"
key Escape
deadline=$((SECONDS + 60))
while [ "$(windows_named "Agenda de Rappelette")" -gt 0 ]; do
    [ $SECONDS -lt $deadline ] || fail "la fenêtre de l'agenda ne se ferme pas sur Échap"
    sleep 0.3
done
rm -f "$data"/EPHEMERI.*
printf 'mon agenda' >"$data/EPHEMERI.rpl"

step "2. la désinstallation silencieuse (/S)"
"$wine" "$prog/Desinstaller.exe" /S >/dev/null 2>&1 || true
wait_removed
check_removed "désinstallation silencieuse"

step "3. l'installation silencieuse (/S)"
"$wine" "$installer" /S >/dev/null 2>&1 || fail "l'installation silencieuse a échoué"
check_installed "installation silencieuse"
[ "$(cat "$data/EPHEMERI.rpl")" = "mon agenda" ] || fail "la réinstallation a touché l'agenda"

step "3b. rappelette-agenda demarrage règle le même raccourci"
editor demarrage desactiver >/dev/null || fail "demarrage desactiver"
[ ! -e "$startup" ] || fail "demarrage desactiver n'a pas retiré le raccourci"
[ "$(editor demarrage etat)" = "désactivé" ] || fail "demarrage etat après desactiver"
editor demarrage activer >/dev/null || fail "demarrage activer"
[ -f "$startup" ] || fail "demarrage activer n'a pas fait le raccourci"
shortcut_has "$startup" 'Programs\Rappelette\ravelot.exe' ||
    fail "le raccourci de demarrage activer ne lance pas ravelot.exe installé"
editor demarrage etat | grep -qF "dans $(windows_path "$data")" ||
    fail "demarrage etat ne nomme pas le dossier de l'agenda"
editor demarrage --aide | grep -qF "dossier Démarrage" || fail "l'aide de demarrage parle de Linux"

step "4. la désinstallation page par page"
caption="Désinstallation de Rappelette"
"$wine" "$prog/Desinstaller.exe" >/dev/null 2>&1 &
pids+=($!)
wait_windows "$caption" 1 120 || fail "le désinstallateur ne s'ouvre pas"
shot 7-desinstallation-confirmer
key Return
deadline=$((SECONDS + 120))
while [ -e "$prog/ravelot.exe" ]; do
    [ $SECONDS -lt $deadline ] || fail "la désinstallation ne finit pas"
    sleep 0.5
done
shot 8-desinstallation-fin
key alt+f
wait_removed
check_removed "désinstallation par pages"
echo "l'installateur sous Wine : installé, vérifié, désinstallé deux fois, l'agenda gardé"
