#!/usr/bin/env bash
# The replay viewer in headless Chromium (viewer_test.mjs): a long record
# made here by the native game, watched through ?replay= at speed=1 and
# speed=4, at=3000, a seek back and forward, pause and play. Here: the
# record, its event log and its screen at tick 3000, natively.
# Exits 77 (skipped) without emscripten or Chromium.
#
#   viewer.sh SOURCE_DIR NATIVE_BUILD_DIR WASM_DIR
set -euo pipefail
src=$(realpath "$1")
native=$(realpath "$2")
wasm=$3
. "$src/tests/web/web_test.sh"

# Games one after another for nine minutes: moving, firing, and Enter from
# the title whenever a game is over.
awk 'BEGIN {
    print "seed 4320000"
    print "300 tap Enter"
    for (t = 400; t < 40000; t += 97) {
        k = (int(t / 97) % 3 == 0) ? "Right" : "Left"
        printf "%d down %s\n%d up %s\n%d tap Space\n%d tap Space\n", t, k, t + 40, k, t + 50, t + 80
    }
}' >"$work/keys.txt"
game --input keys.txt --record long.txt --log long.log --frames 40100 --shot 3000:at-3000-native.png
[ "$(grep -c '"event":"start_room"' "$work/long.log")" -ge 5 ] || fail "the long record plays few rounds natively"

cp -r "$wasm/site" "$work/site"
cp "$work/long.txt" "$work/site/long.txt"
node "$src/tools/web/serve.mjs" "$work/site" 0 >"$work/serve.txt" 2>&1 &
server=$!
for _ in $(seq 100); do grep -q 'http://' "$work/serve.txt" && break; sleep 0.1; done
url=$(grep -o 'http://[^ ]*' "$work/serve.txt") || fail "the server did not start: $(cat "$work/serve.txt")"
node "$src/tests/web/viewer_test.mjs" "$url" "$work" long.txt "$work/long.log" "$work/at-3000-native.png"
