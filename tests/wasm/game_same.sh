#!/usr/bin/env bash
# The game compiled by emscripten and run under node plays exactly as the
# native one on the cases of tests/same_play.sh, and finds its data beside
# its .js when no --data is given.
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
. "$src/tests/same_play.sh"
wasm_need emcmake em++ node

# --- the wasm game -------------------------------------------------------------

wasm_build bramblejack data

# --- both games on the same inputs ---------------------------------------------

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
other=wasm
run_other() {
    node "$wasm/bramblejack.js" --data "$wasm/data.mbx" "$@"
}
same_play_cases

# Without --data the wasm game finds its data beside its .js, as the
# native game does beside itself.
mkdir "$work/beside"
(cd "$work/beside" && node "$wasm/bramblejack.js" --headless --frames 100 --log run.log >out.txt 2>err.txt) ||
    fail "beside: the wasm game did not start without --data: $(cat "$work/beside/err.txt")"
echo "the native and the wasm game play the same"
