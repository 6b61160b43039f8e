# The cases on which another build of the game plays exactly as the native
# one: the same event log, the same screenshots, the same input record, WAV
# and high.scr, byte for byte, for
#   attract  the title left alone: the demo scripts of Rounds 1 to 4
#   walnut   debug mode, each round's demo script started with key 8 and
#            the room won with Z; the speaker's sound as a WAV file too
#   replay   a game recorded natively (the menu, a score and the name
#            prompt, the setup screen, a second game played with the
#            controller, Pause, F10), played again by both; the sound
#            card's sound as a WAV file too: the music, the FM effects and
#            the digitised voices (the room's riff, the deaths, game over)
#   seed     --seed 4294967295, where a 32-bit long would refuse it
# Sourced by tests/wasm/game_same.sh and tests/windows/game_same.sh with
#   $native   the native build folder
#   $work     a scratch folder
#   $other    the other build's name
#   run_other ARGS...  runs the other game, in the working directory, on
#             the native build's data or its own
# set, then same_play_cases runs them all.

fail() {
    echo "FAILED: $*"
    exit 1
}

# shots FIRST STEP LAST: --shot options for those ticks.
shots() {
    local t
    for t in $(seq "$1" "$2" "$3"); do printf -- '--shot\n%s:shot-%s.png\n' "$t" "$t"; done
}

# both NAME ARGS...: runs the native and the other game with ARGS, each in
# its own folder under $work/NAME, and fails unless both end with status 0
# and leave the same files with the same bytes (standard output aside).
# The files of $work/NAME.start, when it exists, are in both folders first.
both() {
    local name=$1
    shift
    local dir=$work/$name
    mkdir -p "$dir/native" "$dir/$other"
    if [ -d "$work/$name.start" ]; then
        cp "$work/$name.start"/* "$dir/native/"
        cp "$work/$name.start"/* "$dir/$other/"
    fi
    local status
    status=0
    (cd "$dir/native" && "$native/bramblejack" --data "$native/data.mbx" "$@" >out.txt 2>err.txt) || status=$?
    [ "$status" = 0 ] || fail "$name: the native game ended with status $status: $(cat "$dir/native/err.txt")"
    status=0
    (cd "$dir/$other" && run_other "$@" >out.txt 2>err.txt) || status=$?
    [ "$status" = 0 ] || fail "$name: the $other game ended with status $status: $(cat "$dir/$other/err.txt")"

    local files
    files=$(cd "$dir/native" && ls | grep -v -x -e out.txt -e err.txt || true)
    [ "$files" = "$(cd "$dir/$other" && ls | grep -v -x -e out.txt -e err.txt || true)" ] ||
        fail "$name: the two games wrote different files"
    local f
    for f in $files; do
        cmp -s "$dir/native/$f" "$dir/$other/$f" ||
            fail "$name: $f differs$(case $f in *.log) echo ": $(diff "$dir/native/$f" "$dir/$other/$f" | head -n 4)";; esac)"
    done
    echo "$name: the same $(echo "$files" | wc -l) files ($(wc -l <"$dir/native/run.log") events," \
        "$(echo "$files" | grep -c '\.png$') screens)"
}

# rounds_started NAME: the rounds (0 is Round 1) whose rooms the log started.
rounds_started() {
    sed -n 's/.*"event":"start_room".*"round":\([0-9]*\).*/\1/p' "$work/$1/native/run.log" | sort -un | tr '\n' ' '
}

# record_game: the recorded game's keys in $work/keys.txt, and the native
# game's record of it in $work/record/.
record_game() {
    # Round 1 from the menu, a step left and a shot under a warp; the balls
    # end it and "moss" enters the top ten. Then Setup switches the
    # controller on and a second game is played with its stick and A.
    local t x
    {
        printf '%s\n' "seed 4320000" "300 tap Enter" "500 down Left" "530 up Left" "540 tap Space" \
            "3200 tap M" "3220 tap O" "3240 tap S" "3260 tap S" "3300 tap Enter" "3500 tap Enter" \
            "3700 tap Down" "3720 tap Down" "3740 tap Down" "3760 tap Down" "3780 tap Enter" \
            "3800 pad 65 65 0 0" "3840 pad 65 65 1 0" "3850 pad 65 65 0 0" "3880 tap Enter" \
            "3940 tap Up" "3960 tap Up" "3980 tap Up" "4000 tap Up" "4020 tap Enter"
        for t in $(seq 4180 12 5300); do
            x=65
            if [ "$t" -ge 4200 ] && [ "$t" -lt 4240 ]; then x=1; fi
            if [ "$t" -ge 4600 ] && [ "$t" -lt 4660 ]; then x=128; fi
            echo "$t pad $x 65 1 0"
            echo "$((t + 4)) pad $x 65 0 0"
        done
        printf '%s\n' "5310 tap Pause" "5400 tap Down" "5500 tap F10"
    } >"$work/keys.txt"
    mkdir -p "$work/record"
    (cd "$work/record" && "$native/bramblejack" --headless --data "$native/data.mbx" --input ../keys.txt \
        --record rec.txt --log rec.log >/dev/null 2>err.txt) || fail "recording: $(cat "$work/record/err.txt")"
    grep -q '"event":"high_score","place":1,"name":"moss"' "$work/record/rec.log" ||
        fail "recording: no name entered in the top ten"
    grep -q '^[0-9]* pad 1 65 1 0$' "$work/record/rec.txt" || fail "recording: the controller is not in the record"
}

same_play_cases() {
    local attract_shots walnut_shots replay_shots build
    mapfile -t attract_shots < <(shots 250 250 15000)
    both attract --headless --frames 15000 --log run.log "${attract_shots[@]}"
    [ "$(rounds_started attract)" = "0 1 2 3 " ] ||
        fail "attract: the demos played rounds $(rounds_started attract), not all of 0 to 3"

    # Z wins a room at once; 8 plays the round's demo script from there.
    printf '%s\n' "23 tap 8" "1000 tap Z" "1023 tap 8" "2000 tap Z" "2023 tap 8" "3000 tap Z" "3023 tap 8" \
        "4000 tap F10" >"$work/walnut.txt"
    mapfile -t walnut_shots < <(shots 100 100 3900)
    both walnut -walnut --headless --pc-speaker --input "$work/walnut.txt" --log run.log --wav run.wav \
        "${walnut_shots[@]}"
    [ "$(rounds_started walnut)" = "0 1 2 3 4 " ] || fail "walnut: rounds $(rounds_started walnut) started"

    record_game
    mapfile -t replay_shots < <(shots 100 100 5500)
    both replay --headless --input "$work/record/rec.txt" --log run.log --record rec.txt --wav run.wav \
        "${replay_shots[@]}"
    cmp -s "$work/record/rec.log" "$work/replay/native/run.log" || fail "replay: the event log is not the recorded game's"
    cmp -s "$work/record/rec.txt" "$work/replay/native/rec.txt" || fail "replay: the new record is not the old one"
    for build in native "$other"; do
        grep -q "Thanks for playing" "$work/replay/$build/out.txt" || fail "replay: no exit text from the $build game"
        # Written to a file, not a terminal: no colour codes.
        ! grep -q $'\e' "$work/replay/$build/out.txt" || fail "replay: colour codes in the $build game's file"
    done

    # The record holds the start as the clock takes it, a day's hundredths:
    # 4294967295 of them are 49 days and 887295 more.
    both seed --headless --seed 4294967295 --frames 2000 --log run.log --record rec.txt --shot 1900:shot.png
    grep -qx "seed 887295" "$work/seed/$other/rec.txt" ||
        fail "seed: the $other game started at $(grep '^seed' "$work/seed/$other/rec.txt")"
}
