#!/usr/bin/env bash
# The players' Windows zip (tools/windows/zip.sh) holds the game, its data,
# README.txt, the game's LICENSE.txt and NOTICES.txt with the notice of
# every library built into bramblejack.exe (each Debian source package the
# libraries' prefix was built from) and of MinGW's runtime linked in, each
# with its licence text. Exits 77 (skipped) without MinGW-w64 or Wine.
#
#   zip_notices.sh SOURCE_DIR WINDOWS_DIR
set -euo pipefail
src=$(realpath "$1")
win=$2

. "$src/tests/windows/windows_build.sh"
. "$src/tests/archive_notices.sh"
windows_need zip unzip
fail() {
    echo "FAILED: $*"
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
BRAMBLEJACK_WINDOWS_BUILD=$win "$src/tools/windows/zip.sh" "$work/game.zip"
unzip -q -d "$work" "$work/game.zip"
folder=$work/Bramblejack
for f in bramblejack.exe data.mbx scripts.mbx README.txt LICENSE.txt NOTICES.txt; do
    [ -s "$folder/$f" ] || fail "the zip has no Bramblejack/$f"
done

archive_licence "$folder/LICENSE.txt"
deps=$(sed -n 's/^BRAMBLEJACK_WINDOWS_DEPS:PATH=//p' "$(realpath "$win")/CMakeCache.txt")
archive_notices "$folder/NOTICES.txt" "$deps/.complete" "${notices_libraries[@]}" \
    "MinGW-w64 runtime and winpthreads|Files: mingw-w64-libraries/winpthreads/*|License: ZPL-2.1|Redistributions in binary form must reproduce" \
    "GCC runtime libraries|GCC RUNTIME LIBRARY EXCEPTION|Target Code"
echo "the zip carries LICENSE.txt and the notices of every library built in"
