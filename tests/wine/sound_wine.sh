#!/usr/bin/env bash
# The greeting of ravelot.exe under Wine, heard through a real sound server: PulseAudio with a
# null sink, in a runtime folder of its own, which Wine's own audio driver reaches. Each case
# plays a wave file of its own sample format, so that the stream the server logs from
# "Rappelette" tells which one played: the folder's ravelot.wav (16 kHz stereo), the chime beside
# ravelot.exe (the folder's file being damaged; 22.05 kHz mono), the default sound of the
# sound scheme (no file at all; 8 kHz, 8 bits). On the display of $DISPLAY.
#
#   tests/wine/sound_wine.sh <native build> <windows build>
# Exit 77 (skipped) when PulseAudio is missing, outside CI; a failure under CI.
set -euo pipefail
native="$(cd "$1" && pwd)"
win="$(cd "$2" && pwd)"
editor="$native/src/rappelette-agenda"
exe="$win/src/ravelot.exe"
wine=/usr/lib/wine/wine64
[ -n "${DISPLAY:-}" ] || { echo "sound_wine: no DISPLAY" >&2; exit 2; }
if ! command -v pulseaudio >/dev/null; then
    [ "${CI:-}" != true ] || { echo "ÉCHEC : pulseaudio est absent (scripts/deps l'installe)" >&2; exit 1; }
    echo "son sous Wine sauté : pulseaudio est absent" >&2
    exit 77
fi

work="$(mktemp -d)"
export HOME="$work" XDG_RUNTIME_DIR="$work/run" WINEDEBUG=-all LC_ALL=fr_FR.UTF-8
export WINEPREFIX="$win/son-wineprefix"
unset PULSE_SERVER
pids=()
finish() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "ÉCHEC sound_wine : $*" >&2
    exit 1
}

mkdir -m 700 "$work/run"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-level=info \
    --log-target="file:$work/serveur.log" --load="module-null-sink sink_name=rien" \
    --load=module-native-protocol-unix >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/run/pulse/native" ] && break; sleep 0.1; done
[ -S "$work/run/pulse/native" ] || fail "le serveur de son n'a pas démarré"
# A prefix of its own: Wine's audio driver finds the server when the prefix starts.
rm -rf "$WINEPREFIX"
"$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot"

le() {  # an integer as $2 little-endian bytes
    local n=$1 i
    for ((i = 0; i < $2; i++)); do printf "\\x$(printf %02x $((n & 255)))"; n=$((n >> 8)); done
}
wave() {  # file, rate, channels, bits: half a second of silence
    local bytes=$(( $2 * $3 * $4 / 8 / 2 ))
    { printf RIFF; le $((36 + bytes)) 4; printf 'WAVEfmt '; le 16 4; le 1 2; le "$3" 2; le "$2" 4
      le $(( $2 * $3 * $4 / 8 )) 4; le $(( $3 * $4 / 8 )) 2; le "$4" 2; printf data; le "$bytes" 4
      head -c "$bytes" /dev/zero; } >"$1"
}

# The streams the server was given, one line each.
streams() {
    awk '/Created input/ { if (s != "") print s; s = $0; next }
         /sink-input\.c:     / { sub(/.*sink-input\.c: +/, ""); s = s " | " $0; next }
         { if (s != "") print s; s = "" }
         END { if (s != "") print s }' <(tr -d '\0' <"$work/serveur.log")
}

run_case() {  # name, program, expected sample format
    local name="$1" program="$2" expected="$3" before after deadline
    local dir="$work/agenda $name"
    before="$(streams | grep -c 'application.name = "Rappelette"' || true)"
    (cd "$dir" && exec "$wine" "$program" >"$work/sortie-$name.txt" 2>"$work/notes-$name.txt") &
    local pid=$!
    pids+=("$pid")
    deadline=$((SECONDS + 90))
    after=""
    while [ $SECONDS -lt $deadline ]; do
        after="$(streams | grep 'application.name = "Rappelette"' | tail -n +"$((before + 1))" || true)"
        [ -n "$after" ] && break
        sleep 0.2
    done
    # Ended by its server, the Wine loader may die of a signal: no news of ours.
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    { wait "$pid"; } 2>/dev/null || true
    [ -n "$after" ] || fail "$name : aucun son de Rappelette n'a été joué ; notes : $(cat "$work/notes-$name.txt")"
    printf '%s\n' "$after" | grep -qF "$expected" || fail "$name : le son joué n'est pas en $expected :
$after"
    echo "--- $name : $expected"
    sed "s/^/    /" "$work/notes-$name.txt"
}

for name in dossier installe sonnerie; do
    mkdir "$work/agenda $name"
    "$editor" --dossier "$work/agenda $name" ajouter "$(date +%F)" u "un son pour $name" >/dev/null
done
wave "$work/agenda dossier/ravelot.wav" 16000 2 16
printf 'RIFF\044\0\0\0WAVEce ne sont pas des sons' >"$work/agenda installe/ravelot.wav"
# ravelot.exe alone in its folder, without the chime beside it; the scheme's default sound.
mkdir "$work/seul"
cp "$exe" "$work/seul/ravelot.exe"
wave "$WINEPREFIX/drive_c/windows/media-rappelette.wav" 8000 1 8
"$wine" reg add 'HKCU\AppEvents\Schemes\Apps\.Default\SystemDefault\.Current' /ve /f \
    /d 'C:\windows\media-rappelette.wav' >/dev/null 2>&1 || fail "reg add"

[ -f "$win/src/ravelot.wav" ] || fail "la construction n'a pas mis ravelot.wav à côté de ravelot.exe"
run_case dossier "$exe" "s16le 2ch 16000Hz"
run_case installe "$exe" "s16le 1ch 22050Hz"
grep -qF "agenda installe\\ravelot.wav » n'a pas pu être joué" "$work/notes-installe.txt" ||
    fail "installe : l'échec du fichier du dossier n'est pas noté : $(cat "$work/notes-installe.txt")"
run_case sonnerie "$work/seul/ravelot.exe" "u8 1ch 8000Hz"
grep -qF "est absent" "$work/notes-sonnerie.txt" ||
    fail "sonnerie : les fichiers absents ne sont pas notés : $(cat "$work/notes-sonnerie.txt")"
echo "les trois sons de ravelot.exe ont été joués sous Wine"
