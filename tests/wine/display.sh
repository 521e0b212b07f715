# Sourced by scripts/test-all: a virtual X display of our own with a small window manager, for
# the native windows under Wine. start_display exports DISPLAY; stop_display ends what it started.

# The tools the screen tests need that are not installed, by name (empty when all are).
missing_display_tools() {
    local t missing=()
    for t in Xvfb openbox xdotool xprop import convert; do
        command -v "$t" >/dev/null || missing+=("$t")
    done
    echo "${missing[*]}"
}

start_display() {
    local dir fd_file
    dir="$(mktemp -d)"
    fd_file="$dir/display"
    # -displayfd picks a free display number, so parallel runs never share one.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 1 300); do
        [ -s "$fd_file" ] && break
        sleep 0.1
    done
    if [ ! -s "$fd_file" ]; then
        echo "Xvfb n'a pas démarré" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$fd_file")"
    openbox --sm-disable >/dev/null 2>&1 &
    OPENBOX_PID=$!
    rm -rf "$dir"
}

stop_display() {
    [ -n "${OPENBOX_PID:-}" ] && kill "$OPENBOX_PID" 2>/dev/null || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
    wait "${OPENBOX_PID:-}" "${XVFB_PID:-}" 2>/dev/null || true
    unset OPENBOX_PID XVFB_PID
}
