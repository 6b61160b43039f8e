#!/usr/bin/env bash
# The game makes its window once, on each way to the screen: the X server
# sees exactly one top-level window of the game's size made, the one the
# game names on standard error.
# A window made for one renderer and replaced by SDL for another would show
# as two (the window a player sees appear, vanish and appear again).
# usage: window_once.sh GAME DATA_ARCHIVE
source "$(dirname "$0")/window_common.sh"

# --renderer as given, and the path the game must then report.
for run in "cpu cpu" "gpu gpu" "auto any"; do
    set -- $run
    args=(--data "$data" --log "$1.log" --scale 1)
    [ "$1" = auto ] || args+=(--renderer "$1")
    echo "-- ${args[*]}"
    watch_root
    start_game "${args[@]}"
    [ "$2" = any ] || [ "$presenter" = "$2" ] || fail "--renderer $1 gave the $presenter path"
    xdotool key F10
    wait_exit 60
    [ "$status" = 0 ] || fail "exit status '$status': $(cat "$work/err.txt")"
    root_mark
    kill "$xev_pid"
    wait "$xev_pid" 2>/dev/null || true
    xev_pid=
    made=$(windows_made 320 240 | tr '\n' ' ')
    [ "$made" = "$wid " ] || fail "--renderer $1 ($presenter): windows made at 320x240: '$made', the game named $wid"
done
echo "window once test passed"
