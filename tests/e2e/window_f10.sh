#!/usr/bin/env bash
# The game in a real window under Xvfb: it opens at 3x (960x720), shows the
# display, and F10 typed into it ends it through the quit path.
# usage: window_f10.sh GAME GAME_ARCHIVE MAKE_TEST_ARCHIVE
source "$(dirname "$0")/window_common.sh"
make_archive=$3

"$make_archive" "$work/data.mbx" "$data"
start_game --data data.mbx --log f10.log

geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "960x720" ] || fail "window is $geometry, not 960x720"

# The title picture of the test archive: red, green, blue and white quarters.
# The window opens on a blank page; the picture follows once the start-up
# has loaded what it needs (slower under the sanitizers), so look until then.
shot="$work/shot.png"
title_shown() {
    window_shot "$shot"
    [ "$(colour_at "$shot" 240 180)" = "FF0000" ]
}
wait_until 120 "title picture" title_shown
size=$(identify -format '%wx%h' "$shot")
[ "$size" = "960x720" ] || fail "screenshot is $size"
for spot in "240 180 FF0000" "720 180 00FF00" "240 540 0000FF" "720 540 FFFFFF"; do
    set -- $spot
    got=$(colour_at "$shot" "$1" "$2")
    [ "$got" = "$3" ] || fail "at $1,$2 the window shows #$got, not #$3"
done

xdotool key F10
wait_exit 10
[ -n "$status" ] || fail "F10 did not end the game"
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/err.txt")"
grep -q "Thanks for playing Bramblejack!" "$work/out.txt" || fail "no exit text: $(cat "$work/out.txt")"
echo "window test passed"
