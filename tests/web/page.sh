#!/usr/bin/env bash
# The browser page, served on 127.0.0.1 and played in headless Chromium
# (page_test.mjs): the title, Round 1 with the keys, F10 and the exit text, a
# dropped replay entering the top ten, and the top ten after a reload. The
# page is built in the shared wasm build folder; puppeteer-core comes from
# the npm registry once and is kept in the cache. Exits 77 (skipped) without
# emscripten or Chromium.
#
#   page.sh SOURCE_DIR NATIVE_BUILD_DIR WASM_DIR
set -euo pipefail
src=$(realpath "$1")
native=$(realpath "$2")
wasm=$3

. "$src/tests/wasm/wasm_build.sh"
wasm_need emcmake node npm chromium

work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}

wasm_build bramblejack_page

PUPPETEER=$("$src/tools/web/puppeteer.sh")
export PUPPETEER

# What the native game shows: the title menu, and Round 1 after Enter.
game() { (cd "$work" && "$native/bramblejack" --headless --data "$native/data.mbx" "$@" >/dev/null); }
game --frames 700 --shot 600:title-native.png
echo "300 tap Enter" >"$work/enter.txt"
game --input enter.txt --frames 800 --shot 700:room-native.png
# A game whose score enters the top ten as "moss", then F10.
printf '%s\n' "seed 4320000" "300 tap Enter" "500 down Left" "530 up Left" "540 tap Space" \
    "3200 tap M" "3220 tap O" "3240 tap S" "3260 tap S" "3300 tap Enter" "3400 tap F10" >"$work/moss.txt"
game --input moss.txt --log moss.log
grep -q '"event":"high_score","place":1,"name":"moss"' "$work/moss.log" || fail "the replay enters no name natively"
rm -f "$work/high.scr"

node "$src/tools/web/serve.mjs" "$wasm/site" 0 >"$work/serve.txt" 2>&1 &
server=$!
for _ in $(seq 100); do grep -q 'http://' "$work/serve.txt" && break; sleep 0.1; done
url=$(grep -o 'http://[^ ]*' "$work/serve.txt") || fail "the server did not start: $(cat "$work/serve.txt")"
node "$src/tests/web/page_test.mjs" "$url" "$work" "$work/title-native.png" "$work/room-native.png" \
    "$work/moss.txt"
