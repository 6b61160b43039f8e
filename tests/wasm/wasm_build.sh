# What the wasm tests share. Sourced with $src (the source tree) and $wasm
# (the build folder) set.
#
# wasm_need TOOL...: exits 77 (skipped) unless every tool is installed
# (./check installs them), and lets emscripten's compiler find Debian's node
# modules (acorn), where node does not look by itself.
wasm_need() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "$tool is not installed: skipped (./check installs it)"
            exit 77
        fi
    done
    export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
}

# wasm_build TARGET...: this CMake project configured by emcmake with the
# libraries of tools/web/deps.sh (built once, cached outside the tree), and
# the targets asked for built. Leaves $wasm absolute and $log its build log.
# wasm_build_data TARGET...: the same with only the data builder, which
# needs no libraries.
wasm_configure() {
    mkdir -p "$wasm"
    wasm=$(realpath "$wasm")
    log=$wasm/build.log
    if ! grep -qx "$1" "$wasm/CMakeCache.txt" 2>/dev/null; then
        emcmake cmake -S "$src" -B "$wasm" -DCMAKE_BUILD_TYPE=Release -DBRAMBLEJACK_TESTS=OFF \
            -DBRAMBLEJACK_BENCH=OFF "${@:2}" >"$log" 2>&1 || { cat "$log"; exit 1; }
    fi
}
wasm_targets() {
    cmake --build "$wasm" -j2 --target "$@" >"$log" 2>&1 || { cat "$log"; exit 1; }
}
wasm_build() {
    local deps
    deps=$("$src/tools/web/deps.sh" | tail -n 1)
    wasm_configure "BRAMBLEJACK_WEB_DEPS:PATH=$deps" -DBRAMBLEJACK_WEB_DEPS="$deps"
    wasm_targets "$@"
}
wasm_build_data() {
    wasm_configure "BRAMBLEJACK_DATA_ONLY:BOOL=ON" -DBRAMBLEJACK_DATA_ONLY=ON
    wasm_targets "$@"
}
