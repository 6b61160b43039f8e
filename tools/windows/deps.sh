#!/usr/bin/env bash
# The Windows build's libraries: SDL2, AdPlug, libbinio, zlib and libpng,
# from Debian's own source packages, cross-compiled with Debian's MinGW-w64
# into static libraries under one prefix, and cached outside the clone.
# Each library's licence texts go to PREFIX/share/licenses/NAME/ for the
# players' zip. Prints the prefix as its last line.
#
#   tools/windows/deps.sh [--refresh]
#
# The cache is ${XDG_CACHE_HOME:-~/.cache}/bramblejack/windows-deps/KEY,
# where KEY covers the source packages' versions, the compiler's version,
# this script and the toolchain file, so a new version or a changed recipe
# builds afresh and an unchanged one is found again. Sources come through
# apt with a private configuration (its own sources list with a deb-src
# line for bookworm main from the machine's own mirror, its own lists), so
# the machine's apt setup is never touched and no root is needed. Its lists
# are read again after a week, or at once with --refresh.
set -euo pipefail

refresh=0
if [ "${1:-}" = "--refresh" ]; then refresh=1; fi

say() { echo "windows-deps: $*" >&2; }

triple=x86_64-w64-mingw32
for tool in $triple-gcc-posix $triple-g++-posix $triple-windres $triple-gcc-ar-posix cmake make \
            apt-get dpkg-source flock autoreconf libtoolize; do
    if ! command -v "$tool" >/dev/null; then
        say "$tool is not installed"
        exit 1
    fi
done

script=$(readlink -f "${BASH_SOURCE[0]}")
toolchain=$(dirname "$script")/toolchain.cmake
root=${XDG_CACHE_HOME:-$HOME/.cache}/bramblejack/windows-deps
mkdir -p "$root"
# One builder at a time (./check and tools/windows/zip.sh may both ask);
# the others wait and then find its result.
exec 9>"$root/.lock"
flock 9

# --- the private apt ---------------------------------------------------------

apt=$root/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
          -o "Dir::State=$apt/state" -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
          -o "Debug::NoLocking=1")
# As root, apt would hand the downloads to its own user, who may not enter
# this folder.
if [ "$(id -u)" -eq 0 ]; then apt_opts+=(-o "APT::Sandbox::User=root"); fi

# The mirror the machine already uses for bookworm main.
mirror() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 2>/dev/null |
        awk '$2 == "bookworm" && $3 == "main" && !found { print $1; found = 1 }'
}

setup_apt() {
    mkdir -p "$apt/sources.list.d" "$apt/state/lists/partial" "$apt/lists/partial" "$apt/cache/archives/partial"
    local uri
    uri=$(mirror)
    if [ -z "$uri" ]; then
        say "no bookworm main in the machine's apt sources; deb.debian.org it is"
        uri=http://deb.debian.org/debian/
    fi
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    local signed=""
    if [ -f "$keyring" ]; then signed=" [signed-by=$keyring]"; fi
    echo "deb-src$signed $uri bookworm main" >"$apt/sources.list.new"
    if ! cmp -s "$apt/sources.list.new" "$apt/sources.list"; then
        mv "$apt/sources.list.new" "$apt/sources.list"
        refresh=1
    else
        rm "$apt/sources.list.new"
    fi
    if [ $refresh -eq 1 ] || [ ! -f "$apt/updated" ] || [ -n "$(find "$apt/updated" -mtime +7)" ]; then
        say "reading the source lists ($uri)"
        if apt-get "${apt_opts[@]}" update -qq >&2; then
            touch "$apt/updated"
        elif [ -f "$apt/updated" ]; then
            say "could not read them again; the lists of $(date -r "$apt/updated" +%F) it is"
        else
            exit 1
        fi
    fi
}

# version PACKAGE: the newest version of a source package in the lists.
version() {
    apt-cache "${apt_opts[@]}" showsrc --only-source "$1" 2>/dev/null |
        sed -n 's/^Version: //p' | sort -V | tail -n 1
}

setup_apt
packages="zlib libpng1.6 libbinio adplug libsdl2"
versions=""
for p in $packages; do
    v=$(version "$p")
    if [ -z "$v" ]; then
        say "no source package $p in the lists"
        exit 1
    fi
    versions+="$p=$v "
done
ccversion=$($triple-g++-posix --version | sed -n 1p)
key=$( { echo "$versions"; echo "$ccversion"; cat "$script" "$toolchain"; } | sha256sum | cut -c1-16)
prefix=$root/$key

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

# --- the build -----------------------------------------------------------------

say "building $versions($ccversion) into $prefix"
# What a build stopped half-way left behind, under any key.
for d in "$root"/*; do
    if [ -d "$d" ] && [ "$d" != "$apt" ] && [ ! -f "$d/.complete" ]; then rm -rf "$d"; fi
done
work=$root/$key.work
mkdir -p "$work" "$prefix"
started=$(date +%s)
jobs=$(nproc 2>/dev/null || echo 2)
host=--host=$triple
export CC=$triple-gcc-posix CXX=$triple-g++-posix AR=$triple-gcc-ar-posix RANLIB=$triple-gcc-ranlib-posix
export RC=$triple-windres WINDRES=$triple-windres STRIP=$triple-strip
# pkg-config sees this prefix only, never the machine's libraries.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
log=$work/build.log

# run STEP COMMAND...: the command's output to the log, shown on failure.
run() {
    local step=$1
    shift
    say "$step (at $(( $(date +%s) - started )) s)"
    if ! "$@" >>"$log" 2>&1; then
        tail -n 60 "$log" >&2
        say "$step failed (whole log: $log)"
        exit 1
    fi
}

# fetch PACKAGE: unpacks its source into $work and enters it.
fetch() {
    (cd "$work" && run "fetching $1" apt-get "${apt_opts[@]}" source -qq "$1=$(version "$1")")
    local dir
    # dpkg-source unpacks into SOURCE-UPSTREAMVERSION.
    cd "$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$1-*" -print -quit)"
}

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

for p in $packages; do
    "build_$p"
done

echo "$versions" >"$prefix/.complete"
say "built in $(( $(date +%s) - started )) s"
rm -rf "$work"
echo "$prefix"
