#!/usr/bin/env bash
# Measures the Windows program under Wine on a virtual display of its own:
#   - the time from starting ravelot.exe to its first event window on the screen (median of 5);
#   - the processor time of an hour's wait in the minimised countdown, from a sample of the real
#     wait (ravelot itself, and the Wine server of the prefix, which serves every Wine program).
#
#   bench/wine_ravelot.sh <native build> <windows build> [sample seconds, default 300]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
native="$(cd "$1" && pwd)"
win="$(cd "$2" && pwd)"
sample="${3:-300}"
editor="$native/src/rappelette-agenda"
exe="$win/src/ravelot.exe"
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$win/wineprefix}"
[ -d "$WINEPREFIX" ] || "$wine" wineboot -i >/dev/null 2>&1 || true

source "$root/tests/wine/display.sh"
work="$(mktemp -d)"
running=""
finish() {
    [ -n "$running" ] && kill "$running" 2>/dev/null || true
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    stop_display
    rm -rf "$work"
}
trap finish EXIT
start_display
/usr/lib/wine/wineserver -p 2>/dev/null || true
# A first Wine program settles the prefix (fonts, registry), as a desktop session has long done.
"$wine" "$win/tests/wine/fenetres_wine.exe" --sans-titre >/dev/null 2>&1 || true

# Processor time of a process, every thread, in nanoseconds (the scheduler's own count).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# The first event window, five times.
mkdir -p "$work/jour"
"$editor" --dossier "$work/jour" ajouter "$(date +%d/%m/%Y)" u "mesure" >/dev/null
times=()
for i in 1 2 3 4 5; do
    start=$(now_ms)
    (cd "$work/jour" && LC_ALL=fr_FR.UTF-8 exec "$wine" "$exe" >/dev/null 2>&1) &
    running=$!
    until xdotool search --onlyvisible --name 'nement\(s\) du ' >/dev/null 2>&1; do
        [ $(( $(now_ms) - start )) -lt 30000 ] || { echo "no event window" >&2; exit 1; }
        sleep 0.005
    done
    times+=($(( $(now_ms) - start )))
    kill "$running" 2>/dev/null || true
    wait "$running" 2>/dev/null || true
    running=""
    sleep 1
done
median="$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)"
echo "first_window_ms=$median (runs: ${times[*]})"

# The wait: nothing due today, an interval longer than the sample.
mkdir -p "$work/attente"
"$editor" --dossier "$work/attente" intervalle "$(( sample / 60 + 5 ))m" >/dev/null
(cd "$work/attente" && LC_ALL=fr_FR.UTF-8 exec "$wine" "$exe" >/dev/null 2>&1) &
running=$!
until xdotool search --name '^Rappelette - En attente' >/dev/null 2>&1; do sleep 0.2; done
sleep 3
pid="$(pgrep -f "${exe//./\\.}" | head -n1)"
server=""
for p in $(pgrep -x wineserver64; pgrep -x wineserver); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && server=$p && break
done
c0=$(cpu_ns "$pid"); s0=$(cpu_ns "${server:-0}"); t0=$(now_ms)
sleep "$sample"
c1=$(cpu_ns "$pid"); s1=$(cpu_ns "${server:-0}"); t1=$(now_ms)
# ns per ms of wall time, times 3.6: ms per hour.
echo "wait_sample_s=$(( (t1 - t0) / 1000 ))"
echo "wait_cpu_ms_per_hour=$(( (c1 - c0) * 36 / 10 / (t1 - t0) ))"
echo "wineserver_cpu_ms_per_hour=$(( (s1 - s0) * 36 / 10 / (t1 - t0) ))"
