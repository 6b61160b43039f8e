#!/usr/bin/env bash
# The Windows build's libraries: SDL2, AdPlug, libbinio, zlib and libpng,
# from Debian's own source packages, cross-compiled with Debian's MinGW-w64
# into static libraries under one prefix, and cached outside the clone.
# Each library's licence texts go to PREFIX/share/licenses/NAME/ for the
# players' zip. Prints the prefix as its last line.
#
#   tools/windows/deps.sh [--refresh]
#
# The cache, the private apt and the steps shared with the other build are
# in tools/deps_common.sh.
set -euo pipefail

triple=x86_64-w64-mingw32
deps_name=windows-deps
deps_tools="$triple-gcc-posix $triple-g++-posix $triple-windres $triple-gcc-ar-posix cmake make"
deps_script=$(readlink -f "${BASH_SOURCE[0]}")
toolchain=$(dirname "$deps_script")/toolchain.cmake
. "$(dirname "$deps_script")/../deps_common.sh"

deps_find "$($triple-g++-posix --version | sed -n 1p) $(sha256sum <"$toolchain")"

host=--host=$triple
export CC=$triple-gcc-posix CXX=$triple-g++-posix AR=$triple-gcc-ar-posix RANLIB=$triple-gcc-ranlib-posix
export RC=$triple-windres WINDRES=$triple-windres STRIP=$triple-strip
# pkg-config sees this prefix only, never the machine's libraries.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=

# licences NAME: Debian's copyright file and the upstream licence texts of
# the source in the current folder, for the players' zip.
licences() {
    local dest=$prefix/share/licenses/$1 f
    mkdir -p "$dest"
    cp debian/copyright "$dest/copyright"
    for f in COPYING* LICENSE* LICENCE* LICENSE.txt; do
        if [ -f "$f" ]; then cp "$f" "$dest/"; fi
    done
}

build_zlib() {
    fetch zlib
    licences zlib
    # zlib's licence is at the top of its README (there is no file of its own).
    cp README "$prefix/share/licenses/zlib/README"
    run "zlib: configure" env CHOST=$triple ./configure --static --prefix="$prefix"
    run "zlib: build" make -j"$jobs" libz.a
    run "zlib: install" make install
}

build_libpng1.6() {
    fetch libpng1.6
    licences libpng
    run "libpng: configure" ./configure "$host" --prefix="$prefix" --disable-shared --enable-static \
        CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
    run "libpng: build" make -j"$jobs" libpng16.la
    run "libpng: install" make install-libLTLIBRARIES install-pkgincludeHEADERS \
        install-nodist_pkgincludeHEADERS install-pkgconfigDATA install-header-links install-library-links \
        install-libpng-pc
}

build_libbinio() {
    fetch libbinio
    licences libbinio
    # Debian's source ships no configure script; binio.h is made by it.
    run "libbinio: autoreconf" autoreconf -fi
    run "libbinio: configure" ./configure "$host" --prefix="$prefix" --disable-shared --enable-static
    run "libbinio: build" make -j"$jobs" -C src
    run "libbinio: install" make -C src install
    run "libbinio: install" make install-pkgconfigDATA
}

build_adplug() {
    fetch adplug
    licences adplug
    # Its config.sub is older than the tools: autoreconf brings a newer one.
    # (Windows has the stricmp some players call.)
    run "adplug: autoreconf" autoreconf -fi
    run "adplug: configure" ./configure "$host" --prefix="$prefix" --disable-shared --enable-static \
        CXXFLAGS="-O2"
    # The library alone: no database tool, no manual.
    run "adplug: build" make -j"$jobs" src/libadplug.la
    run "adplug: install" make install-libLTLIBRARIES install-pkgincludeHEADERS install-pkgconfigDATA
}

build_libsdl2() {
    fetch libsdl2
    licences SDL2
    run "SDL2: configure" cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
    run "SDL2: build" cmake --build build -j"$jobs"
    run "SDL2: install" cmake --install build
}

deps_build
