#!/usr/bin/env bash
# The browser build's libraries: SDL2, AdPlug, libbinio, zlib and libpng,
# from Debian's own source packages, compiled with emscripten into static
# libraries under one prefix, and cached outside the clone. Prints the
# prefix as its last line.
#
#   tools/web/deps.sh [--refresh]
#
# The cache is ${XDG_CACHE_HOME:-~/.cache}/bramblejack/web-deps/KEY, where
# KEY covers the source packages' versions, the emscripten version and this
# script, so a new version or a changed recipe builds afresh and an
# unchanged one is found again. Sources come through apt with a private
# configuration (its own sources list with a deb-src line for bookworm main
# from the machine's own mirror, its own lists), so the machine's apt setup
# is never touched and no root is needed. Its lists are read again after a
# week, or at once with --refresh.
set -euo pipefail

refresh=0
if [ "${1:-}" = "--refresh" ]; then refresh=1; fi

say() { echo "web-deps: $*" >&2; }

for tool in emcc emcmake emconfigure emmake apt-get dpkg-source flock autoreconf libtoolize; do
    if ! command -v "$tool" >/dev/null; then
        say "$tool is not installed"
        exit 1
    fi
done
# emscripten's tools need Debian's node modules (acorn), where node does not
# look by itself.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

script=$(readlink -f "${BASH_SOURCE[0]}")
root=${XDG_CACHE_HOME:-$HOME/.cache}/bramblejack/web-deps
mkdir -p "$root"
# One builder at a time (./check and ./web may both ask); the others wait
# and then find its result.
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
# Read to the end (a reader that stops early would break emcc's pipe).
emversion=$(emcc --version | sed -n 1p)
key=$( { echo "$versions"; echo "$emversion"; cat "$script"; } | sha256sum | cut -c1-16)
prefix=$root/$key

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

# --- the build -----------------------------------------------------------------

say "building $versions($emversion) into $prefix"
# What a build stopped half-way left behind, under any key.
for d in "$root"/*; do
    if [ -d "$d" ] && [ "$d" != "$apt" ] && [ ! -f "$d/.complete" ]; then rm -rf "$d"; fi
done
work=$root/$key.work
mkdir -p "$work" "$prefix"
started=$(date +%s)
jobs=$(nproc 2>/dev/null || echo 2)
# A cross build for autoconf: it tries no test programs (this node cannot
# run emscripten's as they come).
host=--host=wasm32-unknown-emscripten
# pkg-config inside emconfigure and emcmake looks here and in emscripten's
# own folder only, never at the machine's libraries.
export EM_PKG_CONFIG_PATH=$prefix/lib/pkgconfig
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

for p in $packages; do
    "build_$p"
done

echo "$versions" >"$prefix/.complete"
say "built in $(( $(date +%s) - started )) s"
rm -rf "$work"
echo "$prefix"
