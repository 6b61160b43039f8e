# What the browser tests share. Sourced with $src (the source tree),
# $native (the native build folder) and $wasm (the wasm build folder) set:
# skips the test (77) without the tools, builds the page, finds
# puppeteer-core (PUPPETEER), and makes a scratch folder $work that goes
# away at the end, with the server ($server, a pid) if one was started;
# then the native game run in it, and the checks that the page and the
# native game play alike.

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

# game ARGS...: the native game, headless, in $work.
game() { (cd "$work" && "$native/bramblejack" --headless --data "$native/data.mbx" "$@" >/dev/null); }

# same_log WHAT NATIVE_LOG PAGE_LOG: the two event logs are the same bytes.
same_log() {
    [ -s "$3" ] || fail "$1: the page wrote no event log"
    cmp -s "$2" "$3" ||
        fail "$1: the page's event log is not the native game's (< native, > page):
$(diff "$2" "$3" | head -n 8)"
    echo "$1: the page's event log is the native game's ($(wc -l <"$2") events)"
}

# plays_natively WHAT RECORD LOG: a record the page made, played by the
# native game, gives the page's event log and records itself again.
plays_natively() {
    local dir
    dir=$(mktemp -d "$work/again.XXXX")
    (cd "$dir" && "$native/bramblejack" --headless --data "$native/data.mbx" --input "$2" \
        --log again.log --record again.txt >/dev/null 2>err.txt) ||
        fail "$1: the page's record does not play natively: $(cat "$dir/err.txt")"
    same_log "$1, played natively" "$dir/again.log" "$3"
    cmp -s "$2" "$dir/again.txt" ||
        fail "$1: the page's record, played natively, records another (< page, > native):
$(diff "$2" "$dir/again.txt" | head -n 8)"
}
