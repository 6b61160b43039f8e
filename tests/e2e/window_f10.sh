#!/usr/bin/env bash
# The game in a real window under Xvfb: it opens at 3x (960x720), shows the
# display, and F10 typed into it ends it through the quit path.
# usage: window_f10.sh GAME MAKE_TEST_ARCHIVE GAME_ARCHIVE
set -euo pipefail
game=$1
make_archive=$2
game_archive=$3

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$make_archive" "$work/data.mbx" "$game_archive"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

cd "$work"
# X11, D-Bus and the GL drivers keep some memory to the end; under the
# sanitizers that is theirs, not ours, so no leak report here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
SDL_AUDIODRIVER=dummy "$game" --data data.mbx >out.txt 2>err.txt &
game_pid=$!

wid=
for _ in $(seq 100); do
    wid=$(xdotool search --onlyvisible --name '^Bramblejack$' 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    sleep 0.1
done
[ -n "$wid" ] || fail "no window appeared: $(cat err.txt)"
sleep 0.5

geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "960x720" ] || fail "window is $geometry, not 960x720"

# The title picture of the test archive: red, green, blue and white quarters.
# The window opens on a blank page; the picture follows once the start-up
# has loaded what it needs (slower under the sanitizers), so look a few times.
colour_at() { convert shot.png -crop "1x1+$1+$2" -depth 8 txt:- | sed -n 's/.*#\([0-9A-F]\{6\}\).*/\1/p'; }
for _ in $(seq 25); do
    import -window "$wid" shot.png
    [ "$(colour_at 240 180)" = "FF0000" ] && break
    sleep 0.2
done
size=$(identify -format '%wx%h' shot.png)
[ "$size" = "960x720" ] || fail "screenshot is $size"
for spot in "240 180 FF0000" "720 180 00FF00" "240 540 0000FF" "720 540 FFFFFF"; do
    set -- $spot
    got=$(colour_at "$1" "$2")
    [ "$got" = "$3" ] || fail "at $1,$2 the window shows #$got, not #$3"
done

xdotool windowfocus --sync "$wid"
xdotool key F10

status=
for _ in $(seq 100); do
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
[ -n "$status" ] || fail "F10 did not end the game"
[ "$status" -eq 0 ] || fail "exit status $status: $(cat err.txt)"
grep -q "Thanks for playing Bramblejack!" out.txt || fail "no exit text: $(cat out.txt)"
echo "window test passed"
