#!/usr/bin/env bash
# A game played in a real window under Xvfb with a game controller (the
# virtual pad, worked by the input script) and --record: switched on in the
# setup screen with a fire press, then a room played by the stick and A
# (from a fixed start time, so that the room goes the same way every time)
# alone. The record, played headless, gives the same event log and screens.
# usage: window_pad.sh GAME DATA_ARCHIVE
source "$(dirname "$0")/window_common.sh"

# Menu to Setup, A pressed and let go there, back to Play Game; then fire
# with A, and a run to the left and back.
{
    printf '%s\n' "420 tap Down" "440 tap Down" "460 tap Down" "480 tap Down" "500 tap Enter" \
        "520 pad 65 65 0 0" "560 pad 65 65 1 0" "570 pad 65 65 0 0" "600 tap Enter" \
        "660 tap Up" "680 tap Up" "700 tap Up" "720 tap Up" "740 tap Enter"
    for t in $(seq 900 12 1990); do
        x=65
        [ "$t" -ge 1650 ] && [ "$t" -lt 1690 ] && x=1
        echo "$t pad $x 65 1 0"
        echo "$((t + 4)) pad $x 65 0 0"
    done
} >"$work/pad.txt"
end=2000
shots=()
for t in $(seq 100 100 1900); do shots+=(--shot "$t:win-$t.png"); done
start_game --data "$data" --seed 4320000 --input pad.txt --frames "$end" --log win.log --record rec.txt "${shots[@]}"
wait_exit 120
[ "$status" = 0 ] || fail "window run: exit status '$status': $(cat "$work/err.txt")"

cd "$work"
# No key fires: a ball broken is a shot from A.
grep -q '"event":"split_ball"' win.log || fail "the controller broke no ball: $(cat win.log)"
grep -q "^[0-9]* pad 1 65 0 0\$" rec.txt || fail "the stick to the left is not in the record"
grep -q "^[0-9]* pad 65 65 1 0\$" rec.txt || fail "button A is not in the record"
! grep -q "Space" rec.txt || fail "a key fired: $(grep Space rec.txt | head -n 1)"

set +e
timeout 120 "$game" --headless --data "$data" --input rec.txt --frames "$end" --log replay.log \
    "${shots[@]/win-/replay-}" >replay-out.txt 2>replay-err.txt
status=$?
set -e
[ "$status" = 0 ] || fail "replay: exit status $status: $(cat replay-err.txt)"
cmp win.log replay.log || fail "the replay's event log differs: $(diff win.log replay.log | head)"
for t in $(seq 100 100 1900); do
    cmp -s "win-$t.png" "replay-$t.png" || fail "the screen at tick $t differs"
done
echo "window pad test passed: $(wc -l <win.log) events, $(grep -c ' pad ' rec.txt) controller lines"
