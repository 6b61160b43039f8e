#!/usr/bin/env bash
# The window's size and fullscreen state are kept between runs in
# settings.cfg: --scale, a size dragged to and F11 all survive a restart,
# the command line wins over the file, a damaged file gives a warning and
# the defaults, and headless runs leave it alone.
# usage: window_settings.sh GAME DATA_ARCHIVE
source "$(dirname "$0")/window_common.sh"

# A window manager, as a player has one: it is what makes a window fullscreen.
openbox --sm-disable >"$work/wm.txt" 2>&1 &
wm_pid=$!
# Ready once it has set out the work area, the last of its start-up: a window
# mapped before then may never be taken up.
for _ in $(seq 100); do xprop -root _NET_WORKAREA 2>/dev/null | grep -q CARDINAL && break; sleep 0.1; done

geometry() { xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p'; }
# expect_geometry SIZE: the window takes a moment to follow a change.
expect_geometry() {
    for _ in $(seq 50); do [ "$(geometry)" = "$1" ] && return 0; sleep 0.1; done
    fail "the window is $(geometry), not $1"
}
# quit: F10, and the game must end well.
quit() {
    hold_key F10
    wait_exit 20
    [ "$status" = 0 ] || fail "exit status '$status': $(cat "$work/err.txt")"
}
setting() { sed -n "s/^$1 = //p" "$work/settings.cfg"; }
screen_size=$(xdpyinfo 2>/dev/null | sed -n 's/.*dimensions: *\([0-9x]*\) pixels.*/\1/p')
[ -n "$screen_size" ] || screen_size=1280x1024

echo "-- --scale 2"
start_game --data "$data" --log settings.log --scale 2
expect_geometry 640x480
quit
[ "$(setting width)x$(setting height) $(setting fullscreen)" = "640x480 no" ] ||
    fail "settings after --scale 2: $(cat "$work/settings.cfg")"

# No --scale: the size of last time. Dragged to another size, then F11.
echo "-- the size of last time, a drag, F11"
start_game --data "$data" --log settings.log
expect_geometry 640x480
xdotool windowsize "$wid" 800 600
expect_geometry 800x600
sleep 0.3
hold_key F11
expect_geometry "$screen_size"
quit
[ "$(setting width)x$(setting height) $(setting fullscreen)" = "800x600 yes" ] ||
    fail "settings after a drag and F11: $(cat "$work/settings.cfg")"

# Fullscreen again at the start; F11 gives back the dragged size.
echo "-- fullscreen at the start"
start_game --data "$data" --log settings.log
expect_geometry "$screen_size"
hold_key F11
expect_geometry 800x600
quit
[ "$(setting fullscreen)" = no ] || fail "F11 back to a window was not kept: $(cat "$work/settings.cfg")"

# The command line wins over the file, and changes it.
echo "-- --scale 1 over the file"
start_game --data "$data" --log settings.log --scale 1
expect_geometry 320x240
quit

# A damaged file: a warning naming the line, the default window.
echo "-- a damaged file"
printf 'width = 800\nheight = a lot\n\x00\xff\xfe\nfullscreen = maybe\n' >"$work/settings.cfg"
start_game --data "$data" --log settings.log
expect_geometry 960x720
grep -q "settings.cfg:2: 'height' needs" "$work/err.txt" || fail "no warning for line 2: $(cat "$work/err.txt")"
grep -q "settings.cfg:4: 'fullscreen' is yes or no" "$work/err.txt" || fail "no warning for line 4: $(cat "$work/err.txt")"
quit

# Headless runs neither read nor write it.
rm "$work/settings.cfg"
(cd "$work" && "$game" --headless --data "$data" --frames 10 >/dev/null) || fail "headless run failed"
[ ! -e "$work/settings.cfg" ] || fail "a headless run wrote settings.cfg"
echo "window settings test passed"
