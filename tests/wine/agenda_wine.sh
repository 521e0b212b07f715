#!/usr/bin/env bash
# End to end, the agenda window of the real rappelette-agenda.exe under Wine on the display of
# $DISPLAY (scripts/test-all gives one of its own), driven by the keyboard as a user would: the
# list with the focus, End, Delete and its question (Non keeps the event, Oui deletes it), Enter
# on a row opens its event dialog, Escape closes the dialog and then the window. The agenda is
# written and read back by the Linux editor. Screenshots land in <windows build>/e2e-agenda.
#
#   tests/wine/agenda_wine.sh <native build> <windows build>
set -euo pipefail

native="$(cd "$1" && pwd)"
win="$(cd "$2" && pwd)"
out="$win/e2e-agenda"
editor="$native/src/rappelette-agenda"
exe="$win/src/rappelette-agenda.exe"
peer="$win/tests/wine/fenetres_wine.exe"
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$win/wineprefix}"
[ -n "${DISPLAY:-}" ] || { echo "agenda_wine: no DISPLAY" >&2; exit 2; }

rm -rf "$out"
mkdir -p "$out"
work="$(mktemp -d)"
pids=()
finish() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "ÉCHEC agenda_wine: $*" >&2
    import -window root "$out/echec.png" 2>/dev/null || true
    exit 1
}
step() { echo "--- $*"; }
shot() { sleep 0.5; import -window root "$out/$1.png"; }

# The windows of that caption as the helper reads them (see fenetres_wine.cpp), and how many.
windows() { "$wine" "$peer" "$1" 2>/dev/null | tr -d '\r'; }
count() { windows "$1" | grep -c '^window ' || true; }
wait_count() {  # caption, how many, seconds
    local deadline=$((SECONDS + $3))
    while [ $SECONDS -lt $deadline ]; do
        [ "$(count "$1")" -eq "$2" ] && return 0
        sleep 0.2
    done
    return 1
}
# Keys for the newest window of the program (a question or a dialog on top of the list).
key() {
    local w
    w="$(xdotool search --name "^(Agenda de Rappelette|Modifier l'évènement)\$" 2>/dev/null |
        tail -n1 || true)"
    [ -n "$w" ] || fail "plus de fenêtre de l'agenda"
    xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
    sleep 0.3
    xdotool key "$@"
    sleep 0.5
}
texts() { "$editor" --dossier "$agenda" lister 2>/dev/null; }

agenda="$work/agenda"
mkdir -p "$agenda"
"$editor" --dossier "$agenda" ajouter 02/05/1950 a "Anniversaire de Mamie" >/dev/null 2>&1
"$editor" --dossier "$agenda" ajouter 18/03/2027 u "Dentiste à 15 h" >/dev/null 2>&1
"$editor" --dossier "$agenda" ajouter 05/01/2025 m "Payer le loyer" >/dev/null 2>&1
folder="$("$wine" winepath -w "$agenda" 2>/dev/null | tr -d '\r')"

step "la fenêtre sur l'agenda"
LC_ALL=fr_FR.UTF-8 "$wine" "$exe" --dossier "$folder" fenetre >"$out/sortie.txt" 2>&1 &
pids+=($!)
program=$!
wait_count "Agenda de Rappelette" 1 120 || fail "la fenêtre ne s'ouvre pas"
seen="$(windows "Agenda de Rappelette")"
printf '%s\n' "$seen" | grep -qF "3 évènements affichés" || fail "la liste : $seen"
printf '%s\n' "$seen" | grep -q '^control [0-9]* SysListView32 ' || fail "pas de liste native : $seen"
shot 1-liste

step "Fin puis Suppr : la question, Non garde l'évènement"
key End Delete
wait_count "Agenda de Rappelette" 2 30 || fail "Suppr sur la liste ne demande rien"
windows "Agenda de Rappelette" | grep -qF "Supprimer l'évènement « Payer le loyer » du 05/01/2025 ?" ||
    fail "la question : $(windows "Agenda de Rappelette")"
shot 2-question
key Return  # Non is the default
wait_count "Agenda de Rappelette" 1 30 || fail "la question ne se ferme pas sur Entrée"
texts | grep -qF "Payer le loyer" || fail "Non a supprimé l'évènement : $(texts)"

step "Suppr puis Oui : l'évènement supprimé"
key Delete
wait_count "Agenda de Rappelette" 2 30 || fail "le second Suppr ne demande rien"
key alt+o
wait_count "Agenda de Rappelette" 1 30 || fail "la question ne se ferme pas sur Oui"
deadline=$((SECONDS + 30))
while texts | grep -qF "Payer le loyer"; do
    [ $SECONDS -lt $deadline ] || fail "Oui n'a pas supprimé l'évènement : $(texts)"
    sleep 0.3
done
texts | grep -qF "Dentiste à 15 h" || fail "un autre évènement est parti : $(texts)"
windows "Agenda de Rappelette" | grep -qF "Supprimé : « Payer le loyer »" ||
    fail "la fenêtre après la suppression : $(windows "Agenda de Rappelette")"
shot 3-supprime

step "Entrée sur une ligne : sa fiche ; Échap la ferme, puis la fenêtre"
key Home Return
wait_count "Modifier l'évènement" 1 30 || fail "Entrée n'ouvre pas la fiche de l'évènement"
windows "Modifier l'évènement" | grep -qF "02/05/1950" ||
    fail "la fiche n'est pas celle de la première ligne : $(windows "Modifier l'évènement")"
shot 4-fiche
key Escape
wait_count "Modifier l'évènement" 0 30 || fail "Échap ne ferme pas la fiche"
key Escape
deadline=$((SECONDS + 60))
while kill -0 "$program" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "Échap ne ferme pas la fenêtre de l'agenda"
    sleep 0.3
done
[ "$(texts | grep -c '^ *[0-9]')" -eq 2 ] || fail "l'agenda à la fin : $(texts)"
echo "la fenêtre de l'agenda sous Wine : liste, Fin, Suppr et sa question, Entrée et sa fiche, Échap"
