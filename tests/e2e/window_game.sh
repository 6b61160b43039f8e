#!/usr/bin/env bash
# Two games in a real window under Xvfb, with real keys from xdotool and a
# few from an input script, mixed as the game allows:
#  1. the script chooses Play Game and scores (a warp and the room bonus);
#     then xdotool fires, pauses (the window stands still for a second) and
#     goes on with a key; the balls take the hero's lives, the score enters
#     the top ten, a name is typed and kept in high.scr;
#  2. Enter on the menu starts a game, Escape held leaves it straight back
#     to the menu, and F10 there ends the program with the exit text.
# The run is recorded; played headless from the record it gives the same
# event log and screens, and without the fire press the screen just after
# it lacks only the shot.
# usage: window_game.sh GAME DATA_ARCHIVE
source "$(dirname "$0")/window_common.sh"

# Round 1 from the menu at tick 300: a step left and a shot that breaks the
# ball under a warp, which the hero catches.
cat >"$work/keys.txt" <<'EOF'
seed 4320000
300 tap Enter
500 down Left
530 up Left
540 tap Space
EOF
shot_ticks=$(seq 250 250 12000)
shots=()
for t in $shot_ticks; do shots+=(--shot "$t:win-$t.png"); done
start_game --data "$data" --input keys.txt --log win.log --record rec.txt "${shots[@]}"
log=$work/win.log

wait_event "$log" score_at 1 120
wait_event "$log" start_room 2 120  # Round 2: the keys are the player's now
sleep 0.5
hold_key space

# Pause: nothing moves while it holds; a key lets the game go on.
xdotool key Pause
wait_until 60 "Pause in the record" grep -q ' down Pause$' "$work/rec.txt"
window_still "$work/paused-1.png"
sleep 1
window_shot "$work/paused-2.png"
[ "$(pixels_differing "$work/paused-1.png" "$work/paused-2.png")" = 0 ] ||
    fail "the window changed while paused"
hold_key Down
moved() {
    window_shot "$work/going-on.png"
    [ "$(pixels_differing "$work/paused-2.png" "$work/going-on.png")" != 0 ]
}
wait_until 60 "move after the key that ends the pause" moved
[ "$(identify -format '%wx%h' "$work/going-on.png")" = 960x720 ] || fail "the window is not 960x720"

# The balls end the game; the score asks for a name.
wait_event "$log" game_end 1 400
score=$(grep '"game_end"' "$log" | sed 's/.*"score":\([0-9]*\).*/\1/')
[ "$score" -ge 5500 ] || fail "game 1 ended with $score"
# The prompt comes a few ticks after the game's end: by the first screen
# saved a second after it, it is there.
ended=$(grep '"game_end"' "$log" | sed 's/{"tick":\([0-9]*\).*/\1/')
prompt_shot=$(((ended + 70 + 249) / 250 * 250))
wait_until 120 "screen of tick $prompt_shot" test -s "$work/win-$prompt_shot.png"
xdotool type --delay 250 moss
hold_key Return
wait_event "$log" high_score 1 30
grep -q "\"event\":\"high_score\",\"place\":1,\"name\":\"moss\",\"score\":$score}" "$log" ||
    fail "the name was not taken: $(grep high_score "$log")"

# Enter takes the table away and, on the menu, starts game 2.
rooms=$(($(count_events "$log" start_room) + 1))
for _ in $(seq 120); do
    [ "$(count_events "$log" start_room)" -ge "$rooms" ] && break
    hold_key Return
    sleep 0.4
done
wait_event "$log" start_room "$rooms" 5
sleep 0.5
hold_key Escape 0.5
wait_event "$log" game_end 2 30
sleep 1
hold_key F10
wait_exit 30
[ "$status" = 0 ] || fail "exit status '$status': $(cat "$work/err.txt")"

cd "$work"
# The closing screen is assets/texts/t_exit.txt, after the banner.
grep -q "Thanks for playing.  See you on the floor again soon!" out.txt ||
    fail "no exit text: $(cat out.txt)"
[ "$(stat -c %s high.scr)" = 140 ] || fail "high.scr is $(stat -c %s high.scr) bytes"
[ "$(head -c 9 high.scr | od -An -c | tr -s ' ')" = " m o s s \0 \0 \0 \0 \0" ] ||
    fail "first entry of high.scr: $(head -c 14 high.scr | od -An -c)"

# Escape ended game 2 as soon as it was down.
esc=$(awk '$2 == "down" && $3 == "Esc" { t = $1 } END { print t }' rec.txt)
end2=$(grep '"game_end"' win.log | sed -n 2p | sed 's/{"tick":\([0-9]*\).*/\1/')
[ -n "$esc" ] && [ "$end2" -ge "$esc" ] && [ "$end2" -le $((esc + 2)) ] ||
    fail "game 2 ended at tick $end2, Escape went down at $esc"

# The record plays the same game headless.
tail -n 1 rec.txt | grep -q '^# end ' || fail "the record is not finished: $(tail -n 2 rec.txt)"
grep -q ' down F10$' rec.txt || fail "no F10 in the record"
mkdir replay
shots=()
for t in $shot_ticks; do shots+=(--shot "$t:replay-$t.png"); done
(cd replay && timeout 300 "$game" --headless --data "$data" --input ../rec.txt --log replay.log \
    "${shots[@]}" >out.txt 2>err.txt) || fail "replay failed: $(cat replay/err.txt)"
cmp win.log replay/replay.log || fail "the replay's event log differs: $(diff win.log replay/replay.log | head)"
compared=0
for t in $shot_ticks; do
    [ -f "win-$t.png" ] || [ -f "replay/replay-$t.png" ] || continue
    cmp -s "win-$t.png" "replay/replay-$t.png" || fail "the screen at tick $t differs"
    compared=$((compared + 1))
done
[ "$compared" -ge 10 ] || fail "only $compared screens to compare"

# The fire press typed in round 2: played with and without it, the screen
# three ticks on differs by the shot alone, a thin column over the hero.
fire=$(awk -v r2="$(grep '"start_room"' win.log | sed -n 2p | sed 's/{"tick":\([0-9]*\).*/\1/')" \
    '$2 == "down" && $3 == "Space" && $1 > r2 { print $1; exit }' rec.txt)
[ -n "$fire" ] || fail "the fire press is not in the record"
awk -v f="$fire" '$3 == "Space" && $2 == "down" && $1 == f { next }
    $3 == "Space" && $2 == "up" && $1 >= f && !up { up = 1; next } { print }' rec.txt >no-fire.txt
for run in rec no-fire; do
    timeout 300 "$game" --headless --data "$data" --input "$run.txt" --frames $((fire + 4)) \
        --shot "$((fire + 3)):$run-fired.png" >/dev/null 2>&1 || fail "replay $run failed"
done
box=$(convert rec-fired.png no-fire-fired.png -compose difference -composite \
    -threshold 0 -format '%@' info:)
width=${box%%x*}
[ -n "$box" ] && [ "$width" -gt 0 ] && [ "$width" -le 12 ] ||
    fail "the fire press did not show as a shot (difference $box)"
echo "window game test passed: $(wc -l <win.log) events, $compared screens, shot at $box"
