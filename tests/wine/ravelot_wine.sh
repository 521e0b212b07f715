#!/usr/bin/env bash
# End to end, the real ravelot.exe under Wine on the display of $DISPLAY (scripts/test-all
# gives one of its own): an agenda written by the Linux editor with an important event due today
# and a one-minute interval; the event window, Enter, the red pop-up closed by a click, the
# minimised countdown, the fresh copy after the minute, the quit confirmation; a day of notice;
# then a damaged settings file, its French warning and the halt. Screenshots and measures land in
# <windows build>/e2e.
#
#   tests/wine/ravelot_wine.sh <native build> <windows build>
set -euo pipefail

native="$(cd "$1" && pwd)"
win="$(cd "$2" && pwd)"
out="$win/e2e"
editor="$native/src/rappelette-agenda"
exe="$win/src/ravelot.exe"
peer="$win/tests/wine/fenetres_wine.exe"
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$win/wineprefix}"
[ -n "${DISPLAY:-}" ] || { echo "ravelot_wine: no DISPLAY" >&2; exit 2; }

rm -rf "$out"
mkdir -p "$out"
work="$(mktemp -d)"
pids=()
finish() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    # Whatever ravelot copies are left belong to this prefix's server, which we started.
    WINEPREFIX="$WINEPREFIX" /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

fail() {
    echo "ÉCHEC ravelot_wine: $*" >&2
    import -window root "$out/echec.png" 2>/dev/null || true
    exit 1
}
step() { echo "--- $*"; }

# The windows of the program as the helper reads them (see fenetres_wine.cpp).
windows() { "$wine" "$peer" "$1" 2>/dev/null | tr -d '\r'; }
# Waits up to $2 seconds for a window (caption prefix or --sans-titre) and prints it.
wait_window() {
    local deadline=$((SECONDS + $2)) seen
    while [ $SECONDS -lt $deadline ]; do
        if seen="$(windows "$1")" && [ -n "$seen" ]; then
            printf '%s\n' "$seen"
            return 0
        fi
        sleep 0.2
    done
    return 1
}
wait_gone() {
    local deadline=$((SECONDS + $2))
    while [ $SECONDS -lt $deadline ]; do
        windows "$1" >/dev/null || return 0
        sleep 0.2
    done
    return 1
}
control() { printf '%s\n' "$1" | sed -n "s/^control $2 [^ ]* //p" | head -n1; }
# The window's own style bits, as Windows would draw its frame: under Wine the window manager
# draws the frame, and Wine offers it every button, so the test reads the style instead.
has_style() {  # window lines, style bit, 1 (set) or 0 (clear)
    local style
    style="$(printf '%s\n' "$1" | sed -n 's/^style \([0-9a-f]*\) .*/\1/p' | head -n1)"
    [ -n "$style" ] && [ $(( (0x$style & $2) != 0 )) -eq "$3" ]
}
WS_CAPTION=0x00C00000 WS_SYSMENU=0x00080000 WS_MINIMIZEBOX=0x00020000 WS_MAXIMIZEBOX=0x00010000
WS_THICKFRAME=0x00040000
frame_is() {  # what, window lines, then pairs of style bit and 1|0
    local what="$1" lines="$2"
    shift 2
    while [ $# -gt 0 ]; do
        has_style "$lines" "$1" "$2" || fail "$what: style bit $1 should be $2"
        shift 2
    done
}
trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }
expect() {  # what, got, wanted
    [ "$2" = "$3" ] || fail "$1 : « $2 » au lieu de « $3 »"
}
x_window() {  # the X window of a caption (a regular expression)
    xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1
}
cpu_ns() {  # processor time of a process, every thread, in nanoseconds
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'
}

# The long date as the French regional setting writes it, "dddd d MMMM yyyy".
jours=(dimanche lundi mardi mercredi jeudi vendredi samedi)
mois=(janvier février mars avril mai juin juillet août septembre octobre novembre décembre)
long_date="${jours[$(date +%w)]} $(date +%-d) ${mois[$(($(date +%-m) - 1))]} $(date +%Y)"
today="$(date +%d/%m/%Y)"
if [ "$(date +%H%M)" -ge 2355 ]; then
    echo "ravelot_wine: too close to midnight for a run about today; waiting" >&2
    sleep $(( (24 * 3600) - $(date +%s) % 86400 + 30 ))
fi

# The server stays up between the Wine programs of the run, as it does on a desktop session.
/usr/lib/wine/wineserver -p 2>/dev/null || true
windows --sans-titre >/dev/null || true

step "agenda written by the Linux editor"
data="$work/agenda"
mkdir -p "$data"
"$editor" --dossier "$data" ajouter "$today" u! "réunion de service" >/dev/null
"$editor" --dossier "$data" intervalle 1m >/dev/null
cp "$data"/*.rpl "$out/" 2>/dev/null || true

step "first copy: the event window"
start_ns=$(date +%s%N)
(cd "$data" && LC_ALL=fr_FR.UTF-8 exec "$wine" "$exe" 2>>"$out/wine.log") &
first=$!
pids+=("$first")
while [ -z "$(x_window 'nement\(s\) du ')" ]; do
    [ $(( ($(date +%s%N) - start_ns) / 1000000000 )) -lt 60 ] || fail "no event window"
    sleep 0.01
done
first_window_ms=$(( ($(date +%s%N) - start_ns) / 1000000 ))
seen="$(wait_window "Évènement(s) du" 20)" || fail "the event window cannot be read"
caption="$(printf '%s\n' "$seen" | sed -n 's/^window [0-9]* [0-9]* [01] -*[0-9]* -*[0-9]* //p')"
# Captions and fixed-length texts reach the screen without the blanks that fill them out.
expect "caption" "$caption" "Évènement(s) du $long_date"
expect "comment" "$(control "$seen" 101)" "Réunion de service"
expect "date" "$(control "$seen" 103)" "Le $today"
expect "type" "$(control "$seen" 105)" "Unique"
expect "button" "$(control "$seen" 100)" "&OK"
expect "prompt" "$(control "$seen" 102)" "Date de l'évènement :"
frame_is "event window frame" "$seen" $WS_CAPTION 1 $WS_SYSMENU 1 $WS_MINIMIZEBOX 1 \
    $WS_MAXIMIZEBOX 0 $WS_THICKFRAME 0
sleep 0.5
import -window root "$out/1-evenement.png"

step "Enter closes it; the red pop-up follows"
wid="$(x_window 'nement\(s\) du ')"
xdotool windowactivate --sync "$wid" 2>/dev/null || true
xdotool key --clearmodifiers Return
wait_gone "Évènement(s) du" 20 || fail "Enter did not close the event window"
popup="$(wait_window --sans-titre 20)" || fail "no pop-up"
popup_seen=$SECONDS
expect "pop-up warning" "$(control "$popup" 103)" "Très important ! Ne pas oublier !!!"
expect "pop-up hint" "$(control "$popup" 104)" "(Cliquer sur cet écran pour le refermer)"
expect "pop-up comment" "$(control "$popup" 102)" "Réunion de service"
frame_is "pop-up frame" "$popup" $WS_CAPTION 0 $WS_SYSMENU 0 $WS_THICKFRAME 0
read -r _ pw ph _ px py _ <<<"$(printf '%s\n' "$popup" | grep '^window' | head -n1)"
sleep 0.5
import -window root "$out/2-tres-important.png"
red="$(convert "$out/2-tres-important.png" -crop "${pw}x${ph}+${px}+${py}" +repage \
    -fuzz 15% -fill white -opaque '#ff0000' -fill black +opaque white -format '%[fx:mean]' info:)"
awk -v r="$red" 'BEGIN { exit !(r > 0.005) }' || fail "the pop-up shows no red text ($red)"
grey="$(convert "$out/2-tres-important.png" -crop "1x1+$((px + 3))+$((py + ph / 2))" +repage \
    -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:)"
IFS=, read -r gr gg gb <<<"$grey"
[ "$gr" = "$gg" ] && [ "$gg" = "$gb" ] && [ "$gr" -ge 160 ] || fail "the pop-up is not grey ($grey)"
xdotool mousemove $((px + pw / 2)) $((py + ph - 6)) click 1
wait_gone --sans-titre 5 || fail "a click did not close the pop-up"
[ $((SECONDS - popup_seen)) -lt 9 ] || fail "the pop-up closed by its timer, not the click"

step "the waiting window, minimised, counting down"
waiting="$(wait_window "Rappelette - En attente" 20)" || fail "no waiting window"
wait_seen_ns=$(date +%s%N)
read -r _ _ _ iconic _ <<<"$(printf '%s\n' "$waiting" | grep '^window' | head -n1)"
expect "minimised (Windows)" "$iconic" "1"
wwid="$(xdotool search --name '^Rappelette - En attente' 2>/dev/null | head -n1)"
[ -n "$wwid" ] && xprop -id "$wwid" WM_STATE | grep -q Iconic || fail "not iconic for the window manager"
frame_is "waiting window frame" "$waiting" $WS_CAPTION 1 $WS_MINIMIZEBOX 1 $WS_MAXIMIZEBOX 0
# The processor time of the wait, minimised: ravelot and the Wine server of our prefix, over a
# stretch of the real wait.
cpu_pid="$(pgrep -f "${exe//./\\.}" | head -n1 || true)"
server_pid=""
for p in $(pgrep -x wineserver64; pgrep -x wineserver); do
    if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
        server_pid=$p
        break
    fi
done
c0=$(cpu_ns "${cpu_pid:-0}"); s0=$(cpu_ns "${server_pid:-0}"); m0=$(date +%s%N)
sleep 30
c1=$(cpu_ns "${cpu_pid:-0}"); s1=$(cpu_ns "${server_pid:-0}"); m1=$(date +%s%N)
sample_s=$(( (m1 - m0) / 1000000000 ))
# Scaled to an hour, in ms; the server serves every Wine program of the prefix, so its part is a
# bound. A figure, not a verdict: bench/wine_ravelot.sh measures it over a longer stretch.
hour_ms=$(( (c1 - c0) * 3600000 / (m1 - m0) ))
hour_server_ms=$(( (s1 - s0) * 3600000 / (m1 - m0) ))

# Restored, it shows the interval and the countdown brought up to date (a minimised window's
# fields are left alone until then).
xdotool windowactivate --sync "$wwid" 2>/dev/null || xdotool windowmap "$wwid" || true
sleep 1.2
waited_s=$(( ($(date +%s%N) - wait_seen_ns) / 1000000000 ))
waiting="$(windows "Rappelette - En attente")"
expect "interval hours" "$(trim "$(control "$waiting" 101)")" ""
expect "interval minutes" "$(trim "$(control "$waiting" 103)")" "1"
expect "interval seconds" "$(trim "$(control "$waiting" 105)")" ""
expect "countdown hours" "$(trim "$(control "$waiting" 115)")" ""
expect "countdown minutes" "$(trim "$(control "$waiting" 116)")" ""
left="$(trim "$(control "$waiting" 117)")"
[ -n "$left" ] && [ "$left" -ge $((60 - waited_s - 4)) ] && [ "$left" -le $((60 - waited_s + 2)) ] ||
    fail "countdown seconds after ${waited_s} s: « $left »"
[[ "$(control "$waiting" 114)" =~ ^\ ?[0-9]{1,2}:[0-9]{2}:[0-9]{2}$ ]] || fail "start time: « $(control "$waiting" 114) »"
expect "quit button" "$(control "$waiting" 111)" "&Quitter Rappelette"
import -window root "$out/3-attente.png"
# Where it stands once restored is not checked: the window manager places a window that Wine
# maps minimised before it was ever shown (Windows takes the place our window placement gives).

step "after the minute, a fresh copy greets again"
seen="$(wait_window "Évènement(s) du" 90)" || fail "no fresh copy after the minute"
relaunch_s=$(( ($(date +%s%N) - wait_seen_ns) / 1000000000 ))
wait "$first" || fail "the first copy did not end with 0"
pids=()
import -window root "$out/4-relance.png"
wid="$(x_window 'nement\(s\) du ')"
xdotool windowactivate --sync "$wid" 2>/dev/null || true
xdotool key --clearmodifiers Return
wait_window --sans-titre 20 >/dev/null || fail "no pop-up in the fresh copy"
popup="$(windows --sans-titre)"
read -r _ pw ph _ px py _ <<<"$(printf '%s\n' "$popup" | grep '^window' | head -n1)"
xdotool mousemove $((px + pw / 2)) $((py + ph / 2)) click 3
wait_gone --sans-titre 5 || fail "a right click did not close the pop-up"

step "Quit, No, then Quit, Yes: the end, no fresh copy"
waiting="$(wait_window "Rappelette - En attente" 20)" || fail "no waiting window in the fresh copy"
wwid="$(xdotool search --name '^Rappelette - En attente' 2>/dev/null | head -n1)"
xdotool windowactivate --sync "$wwid" 2>/dev/null || xdotool windowmap "$wwid" || true
sleep 1
read -r _ ww wh _ wx wy _ <<<"$(windows "Rappelette - En attente" | grep '^window' | head -n1)"
quit_x=$((wx + ww * 47 / 226)); quit_y=$((wy + wh * 93 / 108))
xdotool mousemove "$quit_x" "$quit_y" click 1
box="$(wait_window "Sortie définitive du programme" 20)" || fail "no quit confirmation"
sleep 0.5
import -window root "$out/5-confirmation.png"
expect "confirmation text" "$(control "$box" 11)" "Etes-vous sûr(e) de vouloir quitter Rappelette ?"
expect "Yes" "$(control "$box" 1002)" "&Oui"
expect "No" "$(control "$box" 1004)" "&Non"
frame_is "confirmation frame" "$box" $WS_CAPTION 1 $WS_SYSMENU 1 $WS_MINIMIZEBOX 0 \
    $WS_MAXIMIZEBOX 0
xdotool key --clearmodifiers Return  # No is the default
wait_gone "Sortie définitive du programme" 10 || fail "Enter did not answer the confirmation"
windows "Rappelette - En attente" >/dev/null || fail "No ended the wait"
xdotool mousemove "$quit_x" "$quit_y" click 1
wait_window "Sortie définitive du programme" 20 >/dev/null || fail "no second confirmation"
xdotool key --clearmodifiers alt+o
wait_gone "Rappelette - En attente" 20 || fail "Yes did not end the wait"
sleep 3
windows "Évènement(s) du" >/dev/null && fail "a copy started after Quit"

step "a copy started while another waits takes over: one copy, no box about the agenda in use"
deux="$work/deux"
mkdir -p "$deux"
"$editor" --dossier "$deux" ajouter "$today" u "relève" >/dev/null
"$editor" --dossier "$deux" intervalle 1h >/dev/null
(cd "$deux" && LC_ALL=fr_FR.UTF-8 exec "$wine" "$exe" 2>>"$out/wine.log") &
waiting_copy=$!
pids+=("$waiting_copy")
wait_window "Évènement(s) du" 30 >/dev/null || fail "no event window in the copy that will wait"
wid="$(x_window 'nement\(s\) du ')"
xdotool windowactivate --sync "$wid" 2>/dev/null || true
xdotool key --clearmodifiers Return
wait_window "Rappelette - En attente" 20 >/dev/null || fail "no waiting window to take over"
copies_before="$(pgrep -fc "${exe//./\\.}" || true)"
(cd "$deux" && LC_ALL=fr_FR.UTF-8 exec "$wine" "$exe" 2>>"$out/wine.log") &
taking=$!
pids+=("$taking")
deadline=$((SECONDS + 30))
while kill -0 "$waiting_copy" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the waiting copy did not make way"
    sleep 0.2
done
wait "$waiting_copy" || fail "the copy that made way did not end with 0"
wait_window "Évènement(s) du" 30 >/dev/null || fail "the copy that took over shows no events"
sleep 7
import -window root "$out/8-releve.png"
windows "Erreur accès fichier" >/dev/null && fail "a box says the agenda is in use"
windows "Rappelette - En attente" >/dev/null && fail "a waiting window is left beside the new copy"
copies_after="$(pgrep -fc "${exe//./\\.}" || true)"
expect "copies of ravelot.exe" "$copies_after" "$copies_before"
kill -0 "$taking" 2>/dev/null || fail "the copy that took over ended"
"$wine" taskkill /f /im ravelot.exe >/dev/null 2>&1 || true
wait "$taking" 2>/dev/null || true
pids=()

step "a day of notice: the usual event window, its text headed by the days left"
notice="$work/preavis"
mkdir -p "$notice"
in_two_days="$(date -d '+2 days' +%d/%m/%Y)"
"$editor" --dossier "$notice" ajouter "$in_two_days" u "cadeau de Léa" --avant 2 >/dev/null
(cd "$notice" && LC_ALL=fr_FR.UTF-8 exec "$wine" "$exe" 2>>"$out/wine.log") &
noticed=$!
pids+=("$noticed")
seen="$(wait_window "Évènement(s) du" 30)" || fail "no event window on a day of notice"
expect "comment on a day of notice" "$(control "$seen" 101)" "Dans 2 jours : cadeau de Léa"
expect "date on a day of notice" "$(control "$seen" 103)" "Le $in_two_days"
expect "type on a day of notice" "$(control "$seen" 105)" "Unique"
sleep 0.5
import -window root "$out/9-preavis.png"
wid="$(x_window 'nement\(s\) du ')"
xdotool windowactivate --sync "$wid" 2>/dev/null || true
xdotool key --clearmodifiers Return
wait "$noticed" || fail "the run on a day of notice did not end with 0"
pids=()

step "a damaged settings file: the French warning, then Halt"
bad="$work/abime"
mkdir -p "$bad"
cp "$data/EPHEMERI.rpl" "$bad/"
cp "$(dirname "$0")/../fixtures/damaged/rappels-garbled-header/RAPPELS.rpl" "$bad/"
(cd "$bad" && LC_ALL=fr_FR.UTF-8 exec "$wine" "$exe" 2>>"$out/wine.log") &
damaged=$!
pids+=("$damaged")
box="$(wait_window "Fichier invalide" 30)" || fail "no warning for the damaged file"
sleep 0.5
import -window root "$out/6-avertissement.png"
text="$(control "$box" 11)"
[[ "$text" == "Erreur: ("*") accès fichier RAPPELS. Cliquez OK pour terminer l'application." ]] ||
    fail "warning text: « $text »"
expect "warning button" "$(control "$box" 1001)" "OK"
xdotool key --clearmodifiers Return
box="$(wait_window "Halt" 20)" || fail "no Halt box"
sleep 0.5
import -window root "$out/7-halt.png"
expect "halt text" "$(control "$box" 11)" "Fichier invalide!"
xdotool key --clearmodifiers Return
wait "$damaged" || fail "the halt did not end with 0"
pids=()

{
    echo "first_window_ms=$first_window_ms"
    echo "relaunch_after_s=$relaunch_s"
    echo "wait_sample_s=$sample_s"
    echo "wait_cpu_ms_per_hour=$hour_ms"
    echo "wineserver_cpu_ms_per_hour=$hour_server_ms"
} | tee "$out/mesures.txt"
echo "=== ravelot sous Wine : tout est passé (captures dans $out)"
