#!/usr/bin/env bash
# The greeting heard through a real sound server: PulseAudio with a null sink, started here in a
# runtime folder of its own, logs every stream it is given. ravelot shows an event due today on
# Qt's offscreen screen; the stream that plays from "Rappelette" must be, in turn, the folder's
# ravelot.wav, the chime installed with the program (the folder's file being unplayable), and the
# desktop theme's bell (no file at all); the failures are noted on standard error.
#
#   tests/install/sound_server.sh <native build>
# Exit 77 (skipped) when PulseAudio or the Qt screen is missing, outside CI; a failure under CI.
set -euo pipefail
build="$(cd "$1" && pwd)"
ravelot="$build/src/ravelot"
editor="$build/src/rappelette-agenda"

skip() {
    if [ "${CI:-}" = true ]; then
        echo "ÉCHEC : $* (scripts/deps l'installe)" >&2
        exit 1
    fi
    echo "test du son sauté : $*" >&2
    exit 77
}
command -v pulseaudio >/dev/null || skip "pulseaudio est absent"
[ -e /usr/share/sounds/freedesktop/stereo/bell.oga ] || skip "sound-theme-freedesktop est absent"
compgen -G "/usr/lib/*/libcanberra-0.*/libcanberra-pulse.so" >/dev/null ||
    skip "libcanberra-pulse est absent"
compgen -G "$build/src/rappelette-qt*.so" >/dev/null || skip "l'écran Qt n'est pas construit ici"

work="$(mktemp -d)"
pids=()
finish() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "ÉCHEC : $*" >&2
    exit 1
}

mkdir -m 700 "$work/run"
export HOME="$work" XDG_RUNTIME_DIR="$work/run"
unset PULSE_SERVER DISPLAY WAYLAND_DISPLAY
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-level=info \
    --log-target="file:$work/serveur.log" --load="module-null-sink sink_name=rien" \
    --load=module-native-protocol-unix >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/run/pulse/native" ] && break; sleep 0.1; done
[ -S "$work/run/pulse/native" ] || fail "le serveur de son n'a pas démarré"

# The installed programs, in a prefix with a blank and an accent.
prefix="$work/pré fixe"
cmake --install "$build" --prefix "$prefix" >/dev/null

# The streams the server was given, one line each: its properties, separated by " | ".
streams() {
    awk '/Created input/ { if (s != "") print s; s = "input"; next }
         /sink-input\.c:     / { sub(/.*sink-input\.c: +/, ""); s = s " | " $0; next }
         { if (s != "") print s; s = "" }
         END { if (s != "") print s }' <(tr -d '\0' <"$work/serveur.log")
}

case_number=0
# case name, the folder's ravelot.wav (bon, abime, aucun), the program, the property expected
run_case() {
    local name="$1" file="$2" program="$3" expected="$4"
    local dir="$work/agenda $name" before after deadline
    case_number=$((case_number + 1))
    mkdir "$dir"
    "$editor" --dossier "$dir" ajouter "$(date +%F)" u "un son pour $name" >/dev/null
    case "$file" in
        bon) cp "$prefix/share/rappelette/ravelot.wav" "$dir/ravelot.wav" ;;
        abime) printf 'RIFF\044\0\0\0WAVEce ne sont pas des sons' >"$dir/ravelot.wav" ;;
        aucun) ;;
    esac
    before="$(streams | grep -c 'application.name = "Rappelette"' || true)"
    (cd "$dir" && exec env RAPPELETTE_FENETRES=qt QT_QPA_PLATFORM=offscreen "$program" \
        >"$work/sortie-$name.txt" 2>"$work/notes-$name.txt") &
    local pid=$!
    pids+=("$pid")
    deadline=$((SECONDS + 60))
    while [ $SECONDS -lt $deadline ]; do
        after="$(streams | grep 'application.name = "Rappelette"' | tail -n +"$((before + 1))" || true)"
        [ -n "$after" ] && break
        sleep 0.2
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -n "$after" ] || fail "$name : aucun son de Rappelette n'a été joué ; notes :
$(cat "$work/notes-$name.txt")"
    printf '%s\n' "$after" | grep -qF "$expected" ||
        fail "$name : le son joué n'est pas $expected :
$after"
    echo "--- $name : $expected"
}

notes() { cat "$work/notes-$1.txt"; }

run_case dossier bon "$ravelot" "media.filename = \"$work/agenda dossier/ravelot.wav\""
[ -z "$(grep 'ravelot : son' "$work/notes-dossier.txt" || true)" ] ||
    fail "dossier : une note pour un son joué : $(notes dossier)"

run_case installe abime "$prefix/bin/ravelot" \
    "media.filename = \"$prefix/share/rappelette/ravelot.wav\""
grep -qF "ravelot : son : « $work/agenda installe/ravelot.wav » n'a pas pu être joué" \
    "$work/notes-installe.txt" || fail "installe : l'échec du fichier du dossier n'est pas noté : $(notes installe)"

run_case sonnerie aucun "$ravelot" 'event.id = "bell"'
for f in "$work/agenda sonnerie/ravelot.wav" "$build/share/rappelette/ravelot.wav"; do
    grep -qF "ravelot : son : « $f » est absent" "$work/notes-sonnerie.txt" ||
        fail "sonnerie : « $f » absent n'est pas noté : $(notes sonnerie)"
done
echo "les trois sons ont été joués"
