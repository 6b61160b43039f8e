#!/usr/bin/env bash
# Today's game in headless Chromium (daily_test.mjs), served by
# bramblejack-board: "Today's game" starts a game from the day's seed, it is
# sent to today's top ten and listed there, and the player's bests outlive
# a reload and play as replays. Here: the record the board kept, played
# natively, ends as the page's game did, at the score today's table lists.
# Exits 77 (skipped) without emscripten, Chromium or the board.
#
#   daily.sh SOURCE_DIR NATIVE_BUILD_DIR WASM_DIR
set -euo pipefail
src=$(realpath "$1")
native=$(realpath "$2")
wasm=$3

if [ ! -x "$native/bramblejack-board" ]; then
    echo "no bramblejack-board in $native: skipped"
    exit 77
fi
. "$src/tests/web/web_test.sh"

cp -r "$wasm/site" "$work/site"
node "$src/tests/web/daily_test.mjs" "$native/bramblejack-board" "$work/site" "$work"

# The record the board kept, played natively: the page's game_end, and the
# score the page's table of today listed.
end=$(cat "$work/daily-end.json")
tick=$(sed 's/^{"tick":\([0-9]*\),.*/\1/' <<<"$end")
game --input daily-sent.txt --log daily.log --frames $((tick + 2))
native_end=$(grep -m1 '"event":"game_end".*"demo":0' "$work/daily.log") ||
    fail "the record sent to today's top ten ends no game natively"
[ "$native_end" = "$end" ] || fail "natively the record ends $native_end; in the page it ended $end"
grep -q "\"score\":$(cat "$work/daily-score.txt")," <<<"$native_end" ||
    fail "today's top ten listed $(cat "$work/daily-score.txt") points; natively the game ends $native_end"
echo "the record sent to today's top ten plays natively to its end: $native_end"
