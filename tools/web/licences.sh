#!/usr/bin/env bash
# The licences of the libraries the browser build links (those of
# tools/web/deps.sh): Debian's copyright file and the upstream licence texts
# of each one's source package, the same versions, into PREFIX/NAME/, for
# the site's NOTICES.txt (tools/notices.sh). Fetches the sources alone (no
# build, a minute at most) and keeps the result in the cache beside the
# libraries, under the same lock and the same private apt, so that the
# versions are those the libraries were built from. Prints the prefix as
# its last line.
#
#   tools/web/licences.sh [--refresh]
set -euo pipefail

deps_name=web-deps
deps_tools=""
deps_script=$(readlink -f "${BASH_SOURCE[0]}")
. "$(dirname "$deps_script")/../deps_common.sh"

deps_find "licences"

# licences NAME: what the source in the current folder says of its licence.
licences() {
    local dest=$prefix/$1 f
    mkdir -p "$dest"
    cp debian/copyright "$dest/copyright"
    for f in COPYING* LICENSE* LICENCE*; do
        if [ -f "$f" ]; then cp "$f" "$dest/"; fi
    done
}

build_zlib() { fetch zlib; licences zlib; }
build_libpng1.6() { fetch libpng1.6; licences libpng; }
build_libbinio() { fetch libbinio; licences libbinio; }
build_adplug() { fetch adplug; licences adplug; }
build_libsdl2() { fetch libsdl2; licences SDL2; }

deps_build
