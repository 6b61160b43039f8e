# The wasm build the browser tests share: this CMake project configured by
# emcmake with the libraries of tools/web/deps.sh (built once, cached
# outside the tree). Sourced with $src (the source tree) and $wasm (the
# build folder) set; leaves $wasm absolute and $log its build log, and
# builds the targets asked for: wasm_build TARGET...
wasm_build() {
    local deps
    deps=$("$src/tools/web/deps.sh" | tail -n 1)
    mkdir -p "$wasm"
    wasm=$(realpath "$wasm")
    log=$wasm/build.log
    if ! grep -qx "BRAMBLEJACK_WEB_DEPS:PATH=$deps" "$wasm/CMakeCache.txt" 2>/dev/null; then
        emcmake cmake -S "$src" -B "$wasm" -DCMAKE_BUILD_TYPE=Release -DBRAMBLEJACK_TESTS=OFF \
            -DBRAMBLEJACK_BENCH=OFF -DBRAMBLEJACK_WEB_DEPS="$deps" >"$log" 2>&1 || { cat "$log"; exit 1; }
    fi
    cmake --build "$wasm" -j2 --target "$@" >"$log" 2>&1 || { cat "$log"; exit 1; }
}
