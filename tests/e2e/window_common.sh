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
xev_pid=
window_system=
presenter=
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xev_pid" ] && kill "$xev_pid" 2>/dev/null || true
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

# wait_until SECONDS WHAT COMMAND...: until COMMAND succeeds, looked at ten
# times a second; fails naming WHAT after SECONDS, or once the game (when
# there is one) has ended. The time allowed is for a machine that is very
# busy: on an idle one it is never spent.
wait_until() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no $what after $seconds s"
        [ -z "$game_pid" ] || kill -0 "$game_pid" 2>/dev/null || "$@" ||
            fail "the game ended waiting for $what"
        sleep 0.1
    done
}

start_screen() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.txt" &
    xvfb_pid=$!
    wait_until 60 "X screen" test -s "$work/display"
    export DISPLAY=":$(head -n 1 "$work/display")"
    # X11, D-Bus and the GL drivers keep some memory to the end; under the
    # sanitizers that is theirs, not ours, so no leak report here.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    export SDL_AUDIODRIVER=dummy
}

# A window manager, for what a bare X server doesn't do: fullscreen. It is
# ready once it has named itself on the root window; a window mapped before
# then would not be taken up.
start_window_manager() {
    evilwm -fn fixed >"$work/wm.txt" 2>&1 &
    wm_pid=$!
    wait_until 60 "window manager ($(cat "$work/wm.txt"))" wm_ready
}
wm_ready() {
    kill -0 "$wm_pid" 2>/dev/null || fail "the window manager did not start: $(cat "$work/wm.txt")"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# The line the game writes on standard error once its window is made (with
# --log): "window SYSTEM ID PATH". Sets $window_system, $wid and $presenter.
window_line() {
    local line
    line=$(grep -a -m 1 '^window [a-z0-9]* 0x[0-9a-f]* [a-z]*$' "$work/err.txt" 2>/dev/null) || return 1
    set -- $line
    window_system=$2
    wid=$(($3))
    presenter=$4
}
window_viewable() { xwininfo -id "$wid" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# Wine names its HWND, which is not an X window: the window of that name,
# made once.
wine_window() {
    wid=$(xdotool search --onlyvisible --name '^Bramblejack$' 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ]
}

# start_game ARGS...: the game in a window, in $work, with --log among ARGS;
# takes the window the game says it made, once it is on the screen, and
# gives it the keyboard.
start_game() {
    rm -f "$work/err.txt"
    (cd "$work" && exec "$game" "$@" >out.txt 2>err.txt) &
    game_pid=$!
    wait_until 120 "window named on standard error" window_line
    if [ "$window_system" = x11 ]; then
        wait_until 60 "window $wid on the screen" window_viewable
    else
        wait_until 60 "window of Wine's" wine_window
    fi
    xdotool windowfocus --sync "$wid"
}

# watch_root: from now on $work/root.txt gets what happens on the root
# window (xev), windows made on it among that. Returns once xev is
# watching.
watch_root() {
    # There before xev is: the marks are counted in it from the start.
    : >"$work/root.txt"
    xev -root -event substructure -event property >>"$work/root.txt" 2>&1 &
    xev_pid=$!
    root_mark
}
# root_mark: a property set on the root, and back once xev has told of it:
# all that happened before it is in $work/root.txt by then.
root_mark() {
    local before n=0
    before=$(grep -ac _BRAMBLEJACK_MARK "$work/root.txt" || true)
    # Set again until seen: xev may not be listening yet.
    until [ "$(grep -ac _BRAMBLEJACK_MARK "$work/root.txt" || true)" -gt "${before:-0}" ]; do
        n=$((n + 1))
        xprop -root -f _BRAMBLEJACK_MARK 32c -set _BRAMBLEJACK_MARK "$n"
        kill -0 "$xev_pid" 2>/dev/null || fail "xev ended: $(cat "$work/root.txt")"
        [ "$n" -lt 600 ] || fail "xev sees nothing on the root"
        sleep 0.1
    done
}
# windows_made W H: the ids of the top-level windows made at W x H since
# watch_root, one a line.
windows_made() {
    local root
    root=$(($(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')))
    grep -a -A 1 '^CreateNotify event' "$work/root.txt" |
        sed -n "s/^ *parent \(0x[0-9a-f]*\), window \(0x[0-9a-f]*\), ([-0-9]*,[-0-9]*), width $1, height $2\$/\1 \2/p" |
        while read -r parent id; do [ $((parent)) = "$root" ] && echo $((id)); done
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
# window_still FILE: the window once two looks at it a fifth of a second
# apart are the same, into FILE; for a picture that is to stand still.
window_still() {
    window_shot "$1"
    wait_until 60 "still picture" same_look "$1"
}
same_look() {
    sleep 0.2
    window_shot "$work/again.png"
    [ "$(pixels_differing "$1" "$work/again.png")" = 0 ] && return 0
    mv "$work/again.png" "$1"
    return 1
}

# Pixels that differ between two pictures of the same size.
pixels_differing() { compare -metric AE "$1" "$2" null: 2>&1 >/dev/null | sed 's/ .*//' || true; }

# The colour at x, y of a picture, as RRGGBB.
colour_at() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | sed -n 's/.*#\([0-9A-F]\{6\}\).*/\1/p'; }

start_screen
