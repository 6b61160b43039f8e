#!/usr/bin/env bash
# The web zip (tools/web/zip.sh, from the web build's site, which the board
# serves too) holds the page, the game's LICENSE.txt and NOTICES.txt with
# the notice of every library built into the page (each Debian source
# package the libraries were built from) and of emscripten's runtime, each
# with its licence text; the service worker leaves those two to the
# network. Exits 77 (skipped) without emscripten.
#
#   zip_notices.sh SOURCE_DIR WASM_DIR
set -euo pipefail
src=$(realpath "$1")
wasm=$2

. "$src/tests/wasm/wasm_build.sh"
. "$src/tests/archive_notices.sh"
wasm_need emcmake node zip unzip
fail() {
    echo "FAILED: $*"
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wasm_build bramblejack_page
"$src/tools/web/zip.sh" "$wasm/site" "$work/web.zip"
unzip -q -d "$work/site" "$work/web.zip"
for f in index.html sw.js index.wasm LICENSE.txt NOTICES.txt; do
    [ -s "$work/site/$f" ] || fail "the zip has no $f at its top"
done

archive_licence "$work/site/LICENSE.txt"
deps=$(sed -n 's/^BRAMBLEJACK_WEB_DEPS:PATH=//p' "$wasm/CMakeCache.txt")
archive_notices "$work/site/NOTICES.txt" "$deps/.complete" "${notices_libraries[@]}" \
    "Emscripten's runtime|Upstream-Name: emscripten|system/lib/libc/musl/*|University of Illinois/NCSA Open Source License|Apache License"
if grep -qE 'NOTICES|LICENSE' "$work/site/sw.js"; then fail "the service worker keeps the licence texts offline"; fi
echo "the zip carries LICENSE.txt and the notices of every library built in"
