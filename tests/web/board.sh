#!/usr/bin/env bash
# The browser page with the shared top ten (board_test.mjs): the built site
# served by bramblejack-board itself, a game played with the keys and sent,
# a second one sent under a name typed into the page, an entry named with
# markup, a game watched from the list, and the page without its board.
# Here: the record the page sent, played by the native game, ends as the
# page's game did, with the score the board listed. Its screenshots stay in
# OUT_DIR. Exits 77 (skipped) without emscripten, Chromium or the board.
#
#   board.sh SOURCE_DIR NATIVE_BUILD_DIR WASM_DIR OUT_DIR
set -euo pipefail
src=$(realpath "$1")
native=$(realpath "$2")
wasm=$3
out=$4

if [ ! -x "$native/bramblejack-board" ]; then
    echo "no bramblejack-board in $native: skipped"
    exit 77
fi
. "$src/tests/web/web_test.sh"

# A game of the native game's, for the entry named with markup.
printf '%s\n' "seed 1" "300 tap Enter" "500 down Left" "530 up Left" "540 tap Space" >"$work/keys.txt"
game --input keys.txt --record markup.txt --log markup.log --frames 2500
grep -q '"event":"game_end"' "$work/markup.log" || fail "the native game did not end the game for the markup entry"

# The site, and the start time of the game the page plays and sends.
cp -a "$wasm/site" "$work/site"
echo "seed 4320000" >"$work/site/seed.txt"
rm -rf "$out"
node "$src/tests/web/board_test.mjs" "$native/bramblejack-board" "$work/site" "$work" "$out" "$work/markup.txt"

# The record the board kept of the page's game, played natively: the same
# game_end as the page's, and the score the board listed.
end=$(cat "$work/page-end.json")
tick=$(sed 's/^{"tick":\([0-9]*\),.*/\1/' <<<"$end")
game --input sent.txt --log native.log --frames $((tick + 2))
native_end=$(grep -m1 '"event":"game_end".*"demo":0' "$work/native.log") ||
    fail "the record the page sent ends no game natively"
[ "$native_end" = "$end" ] || fail "natively the record ends $native_end; in the page it ended $end"
listed=$(cat "$work/listed-score.txt")
grep -q "\"score\":$listed," <<<"$native_end" ||
    fail "the board listed $listed points; natively the game ends $native_end"
echo "the record the page sent plays natively to its end: $native_end"
echo "the page and the board play together"
