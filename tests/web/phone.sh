#!/usr/bin/env bash
# The browser page on a phone (phone_test.mjs): headless Chromium emulating
# one, touch and a small screen, landscape and upright. The game it plays by
# touch, two fingers at once and a name typed through the page's own field,
# is played again natively to the same event log and the same record. The
# test serves the site itself (it switches the network off and serves a
# second build of the page over the first); its screenshots stay in
# OUT_DIR. Exits 77 (skipped) without emscripten or Chromium.
#
#   phone.sh SOURCE_DIR NATIVE_BUILD_DIR WASM_DIR OUT_DIR
set -euo pipefail
src=$(realpath "$1")
native=$(realpath "$2")
wasm=$3
out=$4

. "$src/tests/web/web_test.sh"

game --frames 700 --shot 600:title-native.png

# The site, and a second build of it with a changed page.
cp -a "$wasm/site" "$work/site"
cp -a "$wasm/site" "$work/site2"
echo 'window.secondBuild = true;' >>"$work/site2/page.js"
node "$src/dist/web/site.mjs" "$work/site2" "$src/dist/web/sw.js" >/dev/null
# The start time of the game played by touch.
echo "seed 4320000" >"$work/site/seed.txt"

rm -rf "$out"
node "$src/tests/web/phone_test.mjs" "$work/site" "$work/site2" "$work" "$out" "$work/title-native.png"

plays_natively "the game played by touch" "$work/touch.txt" "$work/touch.log"
echo "the page plays on a phone as the native game"
