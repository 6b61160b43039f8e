#!/usr/bin/env bash
# The page in one browser engine: chromium, firefox (Debian's Firefox ESR,
# over WebDriver BiDi) or webkit (WebKitGTK's MiniBrowser through
# WebKitWebDriver, under Xvfb). Native records played through ?replay= give
# the native game's event log byte for byte; the title and a room held at
# the native game's screenshot ticks look as its screenshots do; a game
# from the keys; the wake lock taken while a game is played or watched and
# let go while the page holds it; the Fullscreen control without the API;
# and no error on the page from start to quit. Screenshots stay in SHOTS_DIR.
# Exits 77 (skipped) without emscripten or the engine.
#
#   engine.sh ENGINE SOURCE_DIR NATIVE_BUILD_DIR WASM_DIR SHOTS_DIR
set -euo pipefail
engine=$1
src=$(realpath "$2")
native=$(realpath "$3")
wasm=$4
shots=$5

case $engine in
    chromium) need=chromium ;;
    firefox) need=firefox-esr ;;
    webkit)
        need="WebKitWebDriver xvfb-run"
        MINIBROWSER=$(ls /usr/lib/*/webkit2gtk-4.*/MiniBrowser 2>/dev/null | head -n 1) || true
        [ -n "$MINIBROWSER" ] || { echo "MiniBrowser is not installed: skipped (./check installs it)"; exit 77; }
        export MINIBROWSER
        ;;
    *) echo "Not an engine: $engine" >&2; exit 2 ;;
esac
for tool in $need; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped (./check installs it)"; exit 77; }
done

. "$src/tests/web/web_test.sh"

# A game whose score enters the top ten as "moss", then F10; the title
# just before its Enter and the room well into it, as the native game
# shows them. And a replay that leaves by the title menu's Quit.
printf '%s\n' "seed 4320000" "300 tap Enter" "500 down Left" "530 up Left" "540 tap Space" \
    "3200 tap M" "3220 tap O" "3240 tap S" "3260 tap S" "3300 tap Enter" "3400 tap F10" >"$work/moss.txt"
game --input moss.txt --log moss.log --shot 290:title-native.png --shot 1000:room-native.png
grep -q '"event":"high_score","place":1,"name":"moss"' "$work/moss.log" || fail "the replay enters no name natively"
rm -f "$work/high.scr"
printf '%s\n' "seed 777" "300 tap Up" "330 tap Enter" >"$work/quit.txt"
game --input quit.txt --log quit.log --record quit-record.txt --frames 2000
grep -qx '# end 33[0-9]' "$work/quit-record.txt" || fail "the menu's Quit does not end the game natively"
rm -f "$work/high.scr"

# A copy of the site with the replays beside it and the probe loaded first.
cp -r "$wasm/site" "$work/site"
cp "$work/moss.txt" "$work/quit.txt" "$src/tests/web/probe.js" "$work/site/"
sed -i 's|<head>|<head><script src="probe.js"></script>|' "$work/site/index.html"
grep -q 'probe.js' "$work/site/index.html" || fail "the probe is not in the page"
node "$src/tools/web/serve.mjs" "$work/site" 0 >"$work/serve.txt" 2>&1 &
server=$!
for _ in $(seq 100); do grep -q 'http://' "$work/serve.txt" && break; sleep 0.1; done
url=$(grep -o 'http://[^ ]*' "$work/serve.txt") || fail "the server did not start: $(cat "$work/serve.txt")"

run=(node "$src/tests/web/engine_test.mjs" "$engine" "$url" "$work" "$work/title-native.png" 290
     "$work/room-native.png" 1000)
if [ "$engine" = webkit ]; then
    # WebKitGTK 2.50's web process stops now and then on an assertion of its
    # own (the kernel logs an invalid opcode in libwebkit2gtk-4.1, in the web
    # process or its compositor thread; about one run in six here, busy or
    # quiet). Such a run is said and played once more; anything else, or a
    # second crash, fails.
    if ! xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}" >"$work/webkit.txt" 2>&1; then
        cat "$work/webkit.txt"
        grep -q 'WebProcess CRASHED' "$work/webkit.txt" || exit 1
        echo "webkit: MiniBrowser's web process crashed (above): once more"
        xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"
    else
        cat "$work/webkit.txt"
    fi
else
    "${run[@]}"
fi

same_log "$engine: ?replay=moss.txt" "$work/moss.log" "$work/$engine-moss.log"
# Nothing happens before that Quit: no event either way.
[ -f "$work/$engine-quit.log" ] && cmp -s "$work/quit.log" "$work/$engine-quit.log" ||
    fail "$engine: ?replay=quit.txt: the page's event log is not the native game's"
mkdir -p "$shots"
cp "$work"/"$engine"-*.png "$shots/"
echo "$engine: the page plays as the native game"
