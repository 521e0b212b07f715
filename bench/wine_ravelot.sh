#!/usr/bin/env bash
# Measures the Windows program under Wine on a virtual display of its own:
#   - the time from starting ravelot.exe to its first event window on the screen (median of 5);
#   - the processor time of an hour's wait in the minimised countdown, from a sample of the real
#     wait (ravelot itself, and the Wine server of the prefix, which serves every Wine program);
#   - the same two figures, in the same run, for a minimal Win32 program (bench/win32: one dialog;
#     a minimised window woken by a one-second timer), which is what Wine costs any program;
#     and ravelot's figures over the minimal program's.
#
#   bench/wine_ravelot.sh <native build> <windows build> [sample seconds, default 300]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
native="$(cd "$1" && pwd)"
win="$(cd "$2" && pwd)"
sample="${3:-300}"
editor="$native/src/rappelette-agenda"
exe="$win/src/ravelot.exe"
minimal="$win/bench/win32/minimal_win32.exe"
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

# The median of five starts to the first window whose name matches $2, started by "$1" in $3.
first_window() {
    local start times=()
    for i in 1 2 3 4 5; do
        start=$(now_ms)
        (cd "$3" && LC_ALL=fr_FR.UTF-8 exec "$wine" $1 >/dev/null 2>&1) &
        running=$!
        until xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; do
            [ $(( $(now_ms) - start )) -lt 30000 ] || { echo "no window $2" >&2; exit 1; }
            sleep 0.005
        done
        times+=($(( $(now_ms) - start )))
        kill "$running" 2>/dev/null || true
        wait "$running" 2>/dev/null || true
        running=""
        sleep 1
    done
    echo "$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p) (runs: ${times[*]})"
}

# The first event window, five times; the minimal program's dialog as many.
mkdir -p "$work/jour"
"$editor" --dossier "$work/jour" ajouter "$(date +%d/%m/%Y)" u "mesure" >/dev/null
ours="$(first_window "$exe" 'nement\(s\) du ' "$work/jour")"
echo "first_window_ms=$ours"
theirs="$(first_window "$minimal" '^Minimal$' "$work")"
echo "minimal_first_window_ms=$theirs"
echo "first_window_ratio=$(awk -v a="${ours%% *}" -v b="${theirs%% *}" 'BEGIN { printf "%.2f", a / b }')"

# The Wine server of this prefix.
server_of_prefix() {
    for p in $(pgrep -x wineserver64; pgrep -x wineserver); do
        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$p" && return
    done
    echo 0
}
# The processor time of process $1 and of the Wine server over the sample, in ms an hour, as
# "program server".
sample_wait() {
    local server c0 s0 t0 c1 s1 t1
    server="$(server_of_prefix)"
    c0=$(cpu_ns "$1"); s0=$(cpu_ns "$server"); t0=$(now_ms)
    sleep "$sample"
    c1=$(cpu_ns "$1"); s1=$(cpu_ns "$server"); t1=$(now_ms)
    # ns per ms of wall time, times 3.6: ms per hour.
    echo "$(( (c1 - c0) * 36 / 10 / (t1 - t0) )) $(( (s1 - s0) * 36 / 10 / (t1 - t0) ))"
}

# The wait: nothing due today, an interval longer than the sample.
mkdir -p "$work/attente"
"$editor" --dossier "$work/attente" intervalle "$(( sample / 60 + 5 ))m" >/dev/null
(cd "$work/attente" && LC_ALL=fr_FR.UTF-8 exec "$wine" "$exe" >/dev/null 2>&1) &
running=$!
until xdotool search --name '^Rappelette - En attente' >/dev/null 2>&1; do sleep 0.2; done
sleep 3
pid="$(pgrep -f "${exe//./\\.}" | head -n1)"
read -r ours_cpu ours_server <<<"$(sample_wait "$pid")"
kill "$running" 2>/dev/null || true
wait "$running" 2>/dev/null || true
running=""
echo "wait_sample_s=$sample"
echo "wait_cpu_ms_per_hour=$ours_cpu"
echo "wineserver_cpu_ms_per_hour=$ours_server"

# The minimal program's wait, a one-second timer in a minimised window, over as long a sample.
(cd "$work" && exec "$wine" "$minimal" --minuterie >/dev/null 2>&1) &
running=$!
until xdotool search --name '^Minimal - minuterie$' >/dev/null 2>&1; do sleep 0.2; done
sleep 3
pid="$(pgrep -f "minimal_win32\.exe" | head -n1)"
read -r theirs_cpu theirs_server <<<"$(sample_wait "$pid")"
echo "minimal_wait_cpu_ms_per_hour=$theirs_cpu"
echo "minimal_wineserver_cpu_ms_per_hour=$theirs_server"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "—" }'; }
echo "wait_cpu_ratio=$(ratio "$ours_cpu" "$theirs_cpu")"
echo "wineserver_cpu_ratio=$(ratio "$ours_server" "$theirs_server")"
