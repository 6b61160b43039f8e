# What the window tests share: an Xvfb screen, the game in it, keys typed
# with xdotool, the event log to know where the game is, and screenshots.
# Sourced first thing, with the test's own arguments (GAME DATA_ARCHIVE
# ...): it sets $game, $data and a fresh $work, and starts the screen.
set -euo pipefail
game=$(realpath "$1")
data=$(realpath "$2")
work=$(mktemp -d)

xvfb_pid=
wm_pid=
game_pid=
wid=
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/*.log "$work"/err.txt; do
        [ -s "$f" ] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }
    done
    exit 1
}

start_screen() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.txt" &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"
    # X11, D-Bus and the GL drivers keep some memory to the end; under the
    # sanitizers that is theirs, not ours, so no leak report here.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    export SDL_AUDIODRIVER=dummy
}

# A window manager, for what a bare X server doesn't do: fullscreen.
start_window_manager() {
    evilwm -fn fixed >"$work/wm.txt" 2>&1 &
    wm_pid=$!
    sleep 0.5
    kill -0 "$wm_pid" 2>/dev/null || fail "the window manager did not start: $(cat "$work/wm.txt")"
}

# start_game ARGS...: the game in a window, in $work; waits for the window
# and gives it the keyboard.
start_game() {
    (cd "$work" && exec "$game" "$@" >out.txt 2>err.txt) &
    game_pid=$!
    for _ in $(seq 200); do
        kill -0 "$game_pid" 2>/dev/null || break
        wid=$(xdotool search --onlyvisible --name '^Bramblejack$' 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || fail "no window appeared: $(cat "$work/err.txt")"
    xdotool windowfocus --sync "$wid"
}

# wait_exit SECONDS: sets $status to the game's exit status once it has
# ended by itself, or to nothing. Not for $(...): only this shell can wait
# for its child.
status=
wait_exit() {
    status=
    for _ in $(seq $(($1 * 10))); do
        if ! kill -0 "$game_pid" 2>/dev/null; then
            set +e
            wait "$game_pid"
            status=$?
            set -e
            break
        fi
        sleep 0.1
    done
    game_pid=
}

# A key held for a tenth of a second: the game looks at its keys once a
# tick, and a press and release inside one tick are not seen.
hold_key() {
    xdotool keydown "$1"
    sleep "${2:-0.1}"
    xdotool keyup "$1"
}

# Lines of the event log (file $1) with event $2.
count_events() {
    if [ -f "$1" ]; then grep -c "\"event\":\"$2\"" "$1" || true; else echo 0; fi
}

# wait_event LOG EVENT N SECONDS: until the log holds N such events.
wait_event() {
    for _ in $(seq $(($4 * 10))); do
        [ "$(count_events "$1" "$2")" -ge "$3" ] && return 0
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended waiting for $2"
        sleep 0.1
    done
    fail "no $2 number $3 in $1 after $4 s"
}

# The window as it looks now, into file $1.
window_shot() { import -window "$wid" "$1"; }

# Pixels that differ between two pictures of the same size.
pixels_differing() { compare -metric AE "$1" "$2" null: 2>&1 >/dev/null | sed 's/ .*//' || true; }

# The colour at x, y of a picture, as RRGGBB.
colour_at() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | sed -n 's/.*#\([0-9A-F]\{6\}\).*/\1/p'; }

start_screen
