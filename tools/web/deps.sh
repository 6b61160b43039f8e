#!/usr/bin/env bash
# The browser build's libraries: SDL2, AdPlug, libbinio, zlib and libpng,
# from Debian's own source packages, compiled with emscripten into static
# libraries under one prefix, and cached outside the clone. Prints the
# prefix as its last line.
#
#   tools/web/deps.sh [--refresh]
#
# The cache, the private apt and the steps shared with the other build are
# in tools/deps_common.sh.
set -euo pipefail

deps_name=web-deps
deps_tools="emcc emcmake emconfigure emmake"
deps_script=$(readlink -f "${BASH_SOURCE[0]}")
# emscripten's tools need Debian's node modules (acorn), where node does not
# look by itself.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
. "$(dirname "$deps_script")/../deps_common.sh"

# Read to the end (a reader that stops early would break emcc's pipe).
emversion=$(emcc --version | sed -n 1p)
deps_find "$emversion"

# A cross build for autoconf: it tries no test programs (this node cannot
# run emscripten's as they come).
host=--host=wasm32-unknown-emscripten
# pkg-config inside emconfigure and emcmake looks here and in emscripten's
# own folder only, never at the machine's libraries.
export EM_PKG_CONFIG_PATH=$prefix/lib/pkgconfig

build_zlib() {
    fetch zlib
    run "zlib: configure" emconfigure ./configure --static --prefix="$prefix"
    run "zlib: build" emmake make -j"$jobs" libz.a
    run "zlib: install" emmake make install
}

build_libpng1.6() {
    fetch libpng1.6
    run "libpng: configure" emconfigure ./configure "$host" --prefix="$prefix" --disable-shared --enable-static \
        CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
    run "libpng: build" emmake make -j"$jobs" libpng16.la
    run "libpng: install" emmake make install-libLTLIBRARIES install-pkgincludeHEADERS \
        install-nodist_pkgincludeHEADERS install-pkgconfigDATA install-header-links install-library-links \
        install-libpng-pc
}

build_libbinio() {
    fetch libbinio
    # Debian's source ships no configure script; binio.h is made by it.
    run "libbinio: autoreconf" autoreconf -fi
    run "libbinio: configure" emconfigure ./configure "$host" --prefix="$prefix" --disable-shared --enable-static
    run "libbinio: build" emmake make -j"$jobs" -C src
    run "libbinio: install" emmake make -C src install
    run "libbinio: install" emmake make install-pkgconfigDATA
}

build_adplug() {
    fetch adplug
    # Its config.sub predates emscripten: autoreconf brings a newer one.
    run "adplug: autoreconf" autoreconf -fi
    # Some players call stricmp, which only Windows has.
    run "adplug: configure" emconfigure ./configure "$host" --prefix="$prefix" --disable-shared --enable-static \
        CXXFLAGS="-O2 -Dstricmp=strcasecmp"
    # The library alone: no database tool, no manual.
    run "adplug: build" emmake make -j"$jobs" src/libadplug.la
    run "adplug: install" emmake make install-libLTLIBRARIES install-pkgincludeHEADERS install-pkgconfigDATA
}

build_libsdl2() {
    fetch libsdl2
    # Static, no threads (the game has none, and the browser would want
    # shared memory for them); HIDAPI brings the virtual joystick that
    # replays drive.
    run "SDL2: configure" emcmake cmake -S . -B build -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_THREADS=OFF \
        -DSDL_HIDAPI=ON -DSDL_TEST=OFF
    run "SDL2: build" cmake --build build -j"$jobs"
    run "SDL2: install" cmake --install build
}

deps_build
