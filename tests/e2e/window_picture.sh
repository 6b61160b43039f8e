#!/usr/bin/env bash
# The picture in a real window under Xvfb, by one presenter path: Pause
# holds the game at the tick the record names, and the window shows that
# tick's screen as the headless replay saves it, scaled by whole numbers
# with each screen row under the centre of a window row (ImageMagick's
# -sample), centred on black: at the starting scale, after resizes to 1x
# and to an odd size, and fullscreen.
# usage: window_picture.sh GAME DATA_ARCHIVE cpu|gpu SCALE
source "$(dirname "$0")/window_common.sh"
renderer=$3
scale=$4
start_window_manager

# Paused on the title menu, its logo's colours turning: the game has shown
# tick 280 once it has saved that tick's screen.
start_game --data "$data" --log run.log --record rec.txt --renderer "$renderer" --scale "$scale" \
    --shot 280:title.png
wait_until 120 "screen of tick 280" test -s "$work/title.png"
xdotool key Pause
wait_until 60 "Pause in the record" grep -q ' down Pause$' "$work/rec.txt"

# window_matches LABEL WIDTH HEIGHT: the window is that size and shows the
# held screen (saved later as $work/held.png) at the biggest 4:3 fit.
checks=()
window_sized() { [ "$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')" = "$1" ]; }
window_matches() {
    wait_until 60 "window at $2x$3" window_sized "$2x$3"
    # Held, the picture stands still once the window has settled at its size.
    window_still "$work/window-$1.png"
    checks+=("$1 $2 $3")
}
window_matches start $((320 * scale)) $((240 * scale))
xdotool windowmove --sync "$wid" 0 0  # room to grow on the screen
xdotool windowsize "$wid" 320 240
window_matches 1x 320 240
xdotool windowsize "$wid" 1000 700
window_matches odd 1000 700
# Hidden and shown again: the borders come back with the picture.
xdotool windowunmap --sync "$wid"
xdotool windowmap --sync "$wid"
xdotool windowfocus --sync "$wid"
window_matches remapped 1000 700
xdotool key F11
window_matches fullscreen 1280 1024
xdotool key F11
xdotool key F10
wait_exit 10
[ "$status" = 0 ] || fail "exit status '$status': $(cat "$work/err.txt")"

cd "$work"
pause=$(sed -n 's/^\([0-9]*\) down Pause$/\1/p' rec.txt)
[ -n "$pause" ] || fail "no Pause in the record"
timeout 120 "$game" --headless --data "$data" --input rec.txt --shot "$((pause + 3)):held.png" \
    >replay-out.txt 2>replay-err.txt || fail "replay failed: $(cat replay-err.txt)"
[ -f held.png ] || fail "the replay saved no screen at tick $((pause + 3))"
for check in "${checks[@]}"; do
    set -- $check
    k=$(($2 / 320 < $3 / 240 ? $2 / 320 : $3 / 240))
    [ "$k" -ge 1 ] || k=1
    convert held.png -sample "$((320 * k))x$((240 * k))!" -background black -gravity center \
        -extent "$2x$3" "expected-$1.png"
    size=$(identify -format '%wx%h' "window-$1.png")
    [ "$size" = "$2x$3" ] || fail "$1: the window is $size, not $2x$3"
    differing=$(pixels_differing "window-$1.png" "expected-$1.png")
    [ "$differing" = 0 ] || fail "$1 ($2x$3, scale $k): $differing pixels differ from the held screen"
done
echo "window picture test passed ($renderer): ${#checks[@]} sizes"
