#!/usr/bin/env bash
# The reminder on a virtual X display (Xvfb + openbox): the time from its start to its first event
# window, over a few runs (until the window manager maps its frame, seen with libxcb by
# bench/desktop_first_window.cpp), the same for the agenda window on 10 000 events, and the
# processor time its waiting window takes while it counts down (every thread, from
# /proc/PID/task/*/schedstat).
#
#   bench/desktop.sh [BUILD] [RUNS] [WAIT_SECONDS]
# BUILD defaults to build/, RUNS to 20, WAIT_SECONDS (the wait measured, then scaled to an hour)
# to 300; give 3600 for a whole hour.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-20}"
wait_s="${3:-300}"
for tool in Xvfb openbox xdotool g++; do
  command -v "$tool" >/dev/null || { echo "$tool manque (scripts/deps l'installe)" >&2; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

g++ -std=c++20 -O2 -o "$work/first_window" "$root/bench/desktop_first_window.cpp" -lxcb
n=$((200 + $$ % 300))
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
export DISPLAY=":$n" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM RAPPELETTE_FENETRES
mkdir -m 700 "$XDG_RUNTIME_DIR"
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
openbox >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done

agenda="$work/agenda"
mkdir -p "$agenda"
cd "$agenda"
editor="$build/src/rappelette-agenda"
"$editor" ajouter "$(date +%Y-%m-%d)" u "Mesure" >/dev/null
"$editor" intervalle 1h >/dev/null

echo "--- première fenêtre d'évènement, $runs lancements (ms)"
times=()
for _ in $(seq "$runs"); do
  read -r ms pid < <("$work/first_window" "$build/src/ravelot")
  times+=("$ms")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 0.2
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "min %.1f  médiane %.1f  max %.1f\n", a[1], a[int((NR+1)/2)], a[NR]}'

echo "--- fenêtre de l'agenda sur 10 000 évènements, $runs ouvertures (ms)"
# The window of the editor as the menu opens it: the agenda read whole into its list, the frame
# mapped by the window manager.
big="$work/grand-agenda"
mkdir -p "$big"
awk 'BEGIN {print "date;code;texte"; for (i = 0; i < 10000; i++)
            printf "%02d/%02d/%d;%s;Évènement numéro %d de la mesure\n", i % 28 + 1, i % 12 + 1,
                   1950 + i % 70, substr("uahm", i % 4 + 1, 1), i}' >"$work/grand.csv"
"$editor" --dossier "$big" importer "$work/grand.csv" >/dev/null 2>&1
times=()
for _ in $(seq "$runs"); do
  read -r ms pid < <("$work/first_window" "$editor" --dossier "$big" fenetre)
  times+=("$ms")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 0.2
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "min %.1f  médiane %.1f  max %.1f\n", a[1], a[int((NR+1)/2)], a[NR]}'

echo "--- attente : temps processeur sur $wait_s s, ramené à une heure"
"$build/src/ravelot" >/dev/null 2>&1 & rav=$!; pids+=($rav)
for _ in $(seq 100); do xdotool search --name 'vènement\(s\) du' >/dev/null 2>&1 && break; sleep 0.05; done
sleep 0.3
xdotool key Return
for _ in $(seq 100); do xdotool search --name 'En attente' >/dev/null 2>&1 && break; sleep 0.05; done
sleep 1
# Every thread's time on the processor, in nanoseconds (the scheduler's own count).
cpu() { cat /proc/"$rav"/task/*/schedstat | awk '{n += $1} END {print n}'; }
before="$(cpu)"
sleep "$wait_s"
after="$(cpu)"
awk -v b="$before" -v a="$after" -v w="$wait_s" \
  'BEGIN {s = (a - b) / 1e9; printf "%.3f s sur %d s, soit %.2f s par heure d'\''attente\n", s, w, s * 3600 / w}'
