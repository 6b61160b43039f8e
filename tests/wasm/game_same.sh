#!/usr/bin/env bash
# The game compiled by emscripten and run under node plays exactly as the
# native one: the same event log, the same screenshots and the same input
# record, byte for byte, for
#   attract  the title left alone: the demo scripts of Rounds 1 to 4
#   walnut   debug mode, each round's demo script started with key 8 and
#            the room won with Z; the speaker's sound as a WAV file too
#   replay   a game recorded natively (the menu, a score and the name
#            prompt, the setup screen, a second game played with the
#            controller, Pause, F10), played again by both; the sound
#            card's sound as a WAV file too: the music, the FM effects and
#            the digitised voices (the room's riff, the deaths, game over)
#   seed     --seed 4294967295, where a 32-bit long would refuse it
# The wasm build is this CMake project configured by emcmake with the
# libraries of tools/web/deps.sh (built once, cached outside the tree), kept
# in WASM_DIR between runs. Exits 77 (skipped) without emscripten.
#
#   game_same.sh SOURCE_DIR NATIVE_BUILD_DIR WASM_DIR
set -euo pipefail
src=$(realpath "$1")
native=$(realpath "$2")
wasm=$3

. "$src/tests/wasm/wasm_build.sh"
wasm_need emcmake em++ node

fail() {
    echo "FAILED: $*"
    exit 1
}

# --- the wasm game -------------------------------------------------------------

wasm_build bramblejack data

# --- both games on the same inputs ---------------------------------------------

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shots FIRST STEP LAST: --shot options for those ticks.
shots() {
    local t
    for t in $(seq "$1" "$2" "$3"); do printf -- '--shot\n%s:shot-%s.png\n' "$t" "$t"; done
}

# both NAME ARGS...: runs the native and the wasm game with ARGS, each in
# its own folder under $work/NAME, and fails unless both end with status 0
# and leave the same files with the same bytes (standard output aside).
both() {
    local name=$1
    shift
    local dir=$work/$name
    mkdir -p "$dir/native" "$dir/wasm"
    local status
    status=0
    (cd "$dir/native" && "$native/bramblejack" --data "$native/data.mbx" "$@" >out.txt 2>err.txt) || status=$?
    [ "$status" = 0 ] || fail "$name: the native game ended with status $status: $(cat "$dir/native/err.txt")"
    status=0
    (cd "$dir/wasm" && node "$wasm/bramblejack.js" --data "$wasm/data.mbx" "$@" >out.txt 2>err.txt) || status=$?
    [ "$status" = 0 ] || fail "$name: the wasm game ended with status $status: $(cat "$dir/wasm/err.txt")"

    local files
    files=$(cd "$dir/native" && ls | grep -v -x -e out.txt -e err.txt || true)
    [ "$files" = "$(cd "$dir/wasm" && ls | grep -v -x -e out.txt -e err.txt || true)" ] ||
        fail "$name: the two games wrote different files"
    local f
    for f in $files; do
        cmp -s "$dir/native/$f" "$dir/wasm/$f" ||
            fail "$name: $f differs$(case $f in *.log) echo ": $(diff "$dir/native/$f" "$dir/wasm/$f" | head -n 4)";; esac)"
    done
    echo "$name: the same $(echo "$files" | wc -l) files ($(wc -l <"$dir/native/run.log") events," \
        "$(echo "$files" | grep -c '\.png$') screens)"
}

# rounds_started NAME: the rounds (0 is Round 1) whose rooms the log started.
rounds_started() {
    sed -n 's/.*"event":"start_room".*"round":\([0-9]*\).*/\1/p' "$work/$1/native/run.log" | sort -un | tr '\n' ' '
}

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

# The recorded game: Round 1 from the menu, a step left and a shot under a
# warp; the balls end it and "moss" enters the top ten. Then Setup switches
# the controller on and a second game is played with its stick and A.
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
mkdir "$work/record"
(cd "$work/record" && "$native/bramblejack" --headless --data "$native/data.mbx" --input ../keys.txt \
    --record rec.txt --log rec.log >/dev/null 2>err.txt) || fail "recording: $(cat "$work/record/err.txt")"
grep -q '"event":"high_score","place":1,"name":"moss"' "$work/record/rec.log" ||
    fail "recording: no name entered in the top ten"
grep -q '^[0-9]* pad 1 65 1 0$' "$work/record/rec.txt" || fail "recording: the controller is not in the record"
mapfile -t replay_shots < <(shots 100 100 5500)
both replay --headless --input "$work/record/rec.txt" --log run.log --record rec.txt --wav run.wav \
    "${replay_shots[@]}"
cmp -s "$work/record/rec.log" "$work/replay/native/run.log" || fail "replay: the event log is not the recorded game's"
cmp -s "$work/record/rec.txt" "$work/replay/native/rec.txt" || fail "replay: the new record is not the old one"
for build in native wasm; do
    grep -q "Thanks for playing" "$work/replay/$build/out.txt" || fail "replay: no exit text from the $build game"
    # Written to a file, not a terminal: no colour codes.
    ! grep -q $'\e' "$work/replay/$build/out.txt" || fail "replay: colour codes in the $build game's file"
done

# Without --data the wasm game finds its data beside its .js, as the
# native game does beside itself.
mkdir "$work/beside"
(cd "$work/beside" && node "$wasm/bramblejack.js" --headless --frames 100 --log run.log >out.txt 2>err.txt) ||
    fail "beside: the wasm game did not start without --data: $(cat "$work/beside/err.txt")"

both seed --headless --seed 4294967295 --frames 2000 --log run.log --record rec.txt --shot 1900:shot.png
grep -qx "seed 4294967295" "$work/seed/wasm/rec.txt" ||
    fail "seed: the wasm game started at $(grep '^seed' "$work/seed/wasm/rec.txt")"
echo "the native and the wasm game play the same"
