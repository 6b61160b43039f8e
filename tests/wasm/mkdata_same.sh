#!/usr/bin/env bash
# The data builder compiled by emscripten and run under node writes the
# same data.mbx and scripts.mbx as the native one: the art and the sounds
# depend on neither the maths library nor the compiler. The wasm build is
# the same CMake project with only the data (BRAMBLEJACK_DATA_ONLY), kept
# in WASM_DIR between runs. Exits 77 (skipped) without emscripten.
#
#   mkdata_same.sh SOURCE_DIR NATIVE_BUILD_DIR WASM_DIR
set -euo pipefail
src=$(realpath "$1")
native=$(realpath "$2")
wasm=$3

. "$src/tests/wasm/wasm_build.sh"
wasm_need emcmake em++ node
wasm_build_data data

status=0
for f in data.mbx scripts.mbx; do
    n=$(sha256sum <"$native/$f" | cut -d' ' -f1)
    w=$(sha256sum <"$wasm/$f" | cut -d' ' -f1)
    echo "$f native: $n"
    echo "$f wasm:   $w"
    if [ "$n" != "$w" ]; then
        echo "$f differs between the native and the wasm data builder"
        status=1
    fi
done
exit $status
