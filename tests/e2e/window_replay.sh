#!/usr/bin/env bash
# A game played in a real window under Xvfb with --record, keys typed with
# xdotool (menu, running, fire, Pause and a key to go on, F10), replayed
# headless from the record: the same event log and the same screens, tick
# for tick. The window's start time comes from the clock; the record keeps it.
# usage: window_replay.sh GAME DATA_ARCHIVE
source "$(dirname "$0")/window_common.sh"

shots=()
for t in $(seq 50 50 4000); do shots+=(--shot "$t:win-$t.png"); done
start_game --data "$data" --log win.log --record rec.txt "${shots[@]}"

# The menu comes after the splash; Enter there plays a game.
for _ in $(seq 60); do
    [ "$(count_events "$work/win.log" start_room)" -ge 1 ] && break
    hold_key Return
    sleep 0.4
done
wait_event "$work/win.log" start_room 1 5

hold_key Left 0.5
hold_key space
hold_key Right 0.3
hold_key space
xdotool key Pause
sleep 1
hold_key space  # goes on, and fires
# The hero is left to the balls: a death and the room again, both waiting
# for their voices to end.
wait_event "$work/win.log" kill_ego 1 60
wait_event "$work/win.log" start_room 2 60
hold_key Up
hold_key F10
wait_exit 20
[ "$status" = 0 ] || fail "window run: exit status '$status': $(cat "$work/err.txt")"

cd "$work"
seed=$(sed -n 's/^seed \([0-9]*\)$/\1/p' rec.txt)
[ -n "$seed" ] || fail "the record has no seed: $(head -n 3 rec.txt)"
now=$((10#$(date +%H) * 3600 + 10#$(date +%M) * 60 + 10#$(date +%S)))
off=$(((now - seed / 100 + 86400) % 86400))
[ "$off" -lt 600 ] || fail "seed $seed is not the time the window run started (now $now s)"
for line in "down Enter" "up Enter" "down Left" "up Left" "down Pause" "down Up" "down F10"; do
    grep -q "^[0-9]* $line\$" rec.txt || fail "no '$line' in the record"
done

shots=()
for t in $(seq 50 50 4000); do shots+=(--shot "$t:replay-$t.png"); done
set +e
timeout 120 "$game" --headless --data "$data" --input rec.txt --log replay.log "${shots[@]}" \
    >replay-out.txt 2>replay-err.txt
status=$?
set -e
[ "$status" = 0 ] || fail "replay: exit status $status: $(cat replay-err.txt)"
cmp win.log replay.log || fail "the replay's event log differs: $(diff win.log replay.log | head)"
compared=0
for t in $(seq 50 50 4000); do
    [ -f "win-$t.png" ] || [ -f "replay-$t.png" ] || continue
    [ -f "win-$t.png" ] && [ -f "replay-$t.png" ] || fail "tick $t was shown in one run only"
    cmp -s "win-$t.png" "replay-$t.png" || fail "the screen at tick $t differs"
    compared=$((compared + 1))
done
[ "$compared" -ge 10 ] || fail "only $compared screens to compare"
echo "window replay test passed: $(wc -l <win.log) events, $compared screens"
