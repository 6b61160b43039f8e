# What the Windows tests and tools share. Sourced with $src (the source
# tree) and $win (the Windows build folder) set.
#
# windows_need: exits 77 (skipped) unless MinGW-w64, Wine and the autotools
# the libraries need are installed (./check installs them); sets $wine.
windows_need() {
    local tool
    for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres x86_64-w64-mingw32-objdump \
                autoreconf libtoolize "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "$tool is not installed: skipped (./check installs it)"
            exit 77
        fi
    done
    wine=
    for tool in /usr/lib/wine/wine64 wine64 wine; do
        if command -v "$tool" >/dev/null; then
            wine=$(command -v "$tool")
            break
        fi
    done
    if [ -z "$wine" ]; then
        echo "wine is not installed: skipped (./check installs it)"
        exit 77
    fi
}

# windows_build TARGET...: this CMake project cross-compiled with
# tools/windows/toolchain.cmake and the libraries of tools/windows/deps.sh
# (built once, cached outside the tree), and the targets asked for built.
# Leaves $win absolute, $log its build log, and Wine set to the build's own
# Wine folder ($win/wine, where mkdata ran), quiet, and kept up between runs
# (it stops by itself half a minute after the last).
windows_build() {
    mkdir -p "$win"
    win=$(realpath "$win")
    log=$win/build.log
    local deps
    deps=$("$src/tools/windows/deps.sh" | tail -n 1)
    if ! grep -qx "BRAMBLEJACK_WINDOWS_DEPS:PATH=$deps" "$win/CMakeCache.txt" 2>/dev/null; then
        cmake -S "$src" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$src/tools/windows/toolchain.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DBRAMBLEJACK_WINDOWS_DEPS="$deps" >"$log" 2>&1 || { cat "$log"; exit 1; }
    fi
    cmake --build "$win" -j2 --target "$@" >"$log" 2>&1 || { cat "$log"; exit 1; }
    export WINEPREFIX=$win/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    local server
    server=$(dirname "$wine")/wineserver
    [ -x "$server" ] || server=$(command -v wineserver || true)
    # Its output away from ours: a pipe read to its end would wait for it.
    # (One already running for this folder says so and stays.)
    if [ -n "$server" ]; then "$server" -p30 </dev/null >/dev/null 2>&1 || true; fi
}
