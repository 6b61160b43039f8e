#!/usr/bin/env bash
# The data builder compiled by emscripten and run under node writes the
# same data.mbx and scripts.mbx as the native one: the art and the sounds
# depend on neither the maths library nor the compiler. The wasm build is
# the same CMake project with only the data (BRAMBLEJACK_DATA_ONLY), kept
# in WASM_DIR between runs. Exits 77 (skipped) without emscripten.
#
#   mkdata_same.sh SOURCE_DIR NATIVE_BUILD_DIR WASM_DIR
set -euo pipefail
src=$1
native=$2
wasm=$3

for tool in emcmake em++ node; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed: skipped (./check installs emscripten)"
        exit 77
    fi
done
# emscripten's compiler needs Debian's node modules (acorn), where node
# does not look by itself.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

mkdir -p "$wasm"
log=$wasm/build.log
if [ ! -f "$wasm/CMakeCache.txt" ]; then
    if ! emcmake cmake -S "$src" -B "$wasm" -DBRAMBLEJACK_DATA_ONLY=ON -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1; then
        cat "$log"
        exit 1
    fi
fi
if ! cmake --build "$wasm" -j2 --target data >"$log" 2>&1; then
    cat "$log"
    exit 1
fi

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
