#!/usr/bin/env bash
# The Windows game in a real window, under Wine and Xvfb, as a player
# starts it: no --data (its data beside the .exe), a game started from the
# menu, a few steps and shots, and F10, which ends it with status 0 and
# the exit text; the window's settings are kept in %APPDATA%\Bramblejack.
# Exits 77 (skipped) without MinGW-w64, Wine, Xvfb, xdotool or ImageMagick.
#
#   window_plays.sh SOURCE_DIR WINDOWS_DIR
set -euo pipefail
src=$(realpath "$1")
win=$2

. "$src/tests/windows/windows_build.sh"
windows_need Xvfb xdotool import convert
windows_build bramblejack data

# Wine's desktop belongs to the X screen it first met: none of the Wine
# programs of another run may outlive it.
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver)
"$server" -k 2>/dev/null || true

# The window tests' screen, keys and screenshots, with Wine as the program
# and the .exe its first argument.
source "$src/tests/e2e/window_common.sh" "$wine" "$win/data.mbx"
trap 'cleanup; "$server" -k 2>/dev/null || true' EXIT

appdata_unix=$("$wine" winepath -u "$("$wine" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)
rm -rf "$appdata_unix/Bramblejack"
start_game "$win/bramblejack.exe" --log run.log

# The title's menu: Enter there starts Round 1. Enter during the splash
# before it only ends the splash, so it is pressed until a room starts.
[ "$(count_events "$work/run.log" start_room)" = 0 ] || fail "a room started before Enter"
room_started() {
    [ "$(count_events "$work/run.log" start_room)" -ge 1 ] && return 0
    hold_key Return
    return 1
}
wait_until 120 "room after Enter" room_started
hold_key Left 0.3
hold_key space
hold_key Right 0.3
hold_key space

shot=$work/shot.png
window_shot "$shot"
colours=$(identify -format '%k' "$shot")
[ "$colours" -ge 8 ] || fail "the window shows $colours colours"

xdotool key --window "$wid" F10
wait_exit 30
[ -n "$status" ] || fail "F10 did not end the game"
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/err.txt")"
grep -q "Thanks for playing" "$work/out.txt" || fail "no exit text: $(cat "$work/out.txt")"
grep -q '"event":"start_room"' "$work/run.log" || fail "no room in the log"
[ -f "$appdata_unix/Bramblejack/high.scr" ] || fail "no high.scr in %APPDATA%\\Bramblejack"
ls "$appdata_unix/Bramblejack"
echo "the Windows game played in its window"
