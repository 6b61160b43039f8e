#!/usr/bin/env bash
# The browser page, served on 127.0.0.1 and played in headless Chromium
# (page_test.mjs): the title; a game controller plugged in before the page
# opened, calibrated in Setup, and a game played with it and the keys, F10
# and the exit text; a replay named in the address (?replay=); a dropped
# replay entering the top ten, and the top ten after a reload. Every replay
# goes both ways: the record the page made live plays natively, and the
# replays the page plays are the native game's, all to the same event log,
# byte for byte. The page is built in the shared wasm build folder;
# puppeteer-core comes from the npm registry once and is kept in the cache.
# Exits 77 (skipped) without emscripten or Chromium.
#
#   page.sh SOURCE_DIR NATIVE_BUILD_DIR WASM_DIR
set -euo pipefail
src=$(realpath "$1")
native=$(realpath "$2")
wasm=$3

. "$src/tests/web/web_test.sh"

# What the native game shows: the title menu, and Round 1 after Enter.
game --frames 700 --shot 600:title-native.png
echo "300 tap Enter" >"$work/enter.txt"
game --input enter.txt --frames 800 --shot 700:room-native.png
# A game whose score enters the top ten as "moss", then F10.
printf '%s\n' "seed 4320000" "300 tap Enter" "500 down Left" "530 up Left" "540 tap Space" \
    "3200 tap M" "3220 tap O" "3240 tap S" "3260 tap S" "3300 tap Enter" "3400 tap F10" >"$work/moss.txt"
game --input moss.txt --log moss.log
grep -q '"event":"high_score","place":1,"name":"moss"' "$work/moss.log" || fail "the replay enters no name natively"
rm -f "$work/high.scr"

# The replay the page fetches by its address: Setup, the controller
# calibrated (the virtual pad, played from the file), a game started and
# a shot fired with the controller, F10. With the Setup screens before and
# after the calibration, as the live session must show them.
printf '%s\n' "seed 1234567" "250 tap Down" "260 tap Down" "270 tap Down" "280 tap Down" "290 tap Enter" \
    "300 pad 65 65 0 0" "310 pad 1 65 0 0" "320 pad 65 65 0 0" "330 pad 65 65 1 0" "336 pad 65 65 0 0" \
    "350 tap Enter" "360 tap Up" "370 tap Up" "380 tap Up" "390 tap Up" "400 tap Enter" \
    "600 pad 1 65 0 0" "630 pad 65 65 0 0" "640 pad 65 65 1 0" "646 pad 65 65 0 0" \
    "700 pad 128 65 0 0" "720 pad 65 65 0 0" "740 tap F10" >"$work/short.txt"
game --input short.txt --log short.log --shot 296:setup-off-native.png --shot 346:setup-on-native.png
grep -q '"event":"split_ball"' "$work/short.log" || fail "the short replay hits no ball natively"
rm -f "$work/high.scr"

# A copy of the site with the short replay beside it.
cp -a "$wasm/site" "$work/site"
cp "$work/short.txt" "$work/site/replay.txt"
node "$src/tools/web/serve.mjs" "$work/site" 0 >"$work/serve.txt" 2>&1 &
server=$!
for _ in $(seq 100); do grep -q 'http://' "$work/serve.txt" && break; sleep 0.1; done
url=$(grep -o 'http://[^ ]*' "$work/serve.txt") || fail "the server did not start: $(cat "$work/serve.txt")"
node "$src/tests/web/page_test.mjs" "$url" "$work" "$work/title-native.png" "$work/room-native.png" \
    "$work/setup-off-native.png" "$work/setup-on-native.png" "$work/moss.txt" replay.txt

# The game played live in the page, played again by the native game, the
# controller the page had at the start included.
plays_natively "the live game's record" "$work/live.txt" "$work/live.log"
same_log "?replay=" "$work/short.log" "$work/url.log"
same_log "the dropped replay" "$work/moss.log" "$work/moss-page.log"
echo "the page plays as the native game"
