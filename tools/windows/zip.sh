#!/usr/bin/env bash
# The Windows game for players, as one zip: a Bramblejack folder with the
# stripped bramblejack.exe, data.mbx and scripts.mbx, a README.txt for
# Windows players, the game's LICENSE.txt and NOTICES.txt, the licences of
# the libraries and runtime built in (tools/notices.sh).
#
#   tools/windows/zip.sh OUT.zip
#
# Builds the Windows game in build-windows/ of the source tree (or in
# $BRAMBLEJACK_WINDOWS_BUILD), or takes that build as it stands when it is
# up to date. Fails when the zip would be 3 MB or more.
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: tools/windows/zip.sh OUT.zip" >&2
    exit 2
fi
out=$(realpath -m "$1")
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
win=${BRAMBLEJACK_WINDOWS_BUILD:-$src/build-windows}

. "$src/tests/windows/windows_build.sh"
windows_need zip
windows_build bramblejack data >&2
deps=$(sed -n 's/^BRAMBLEJACK_WINDOWS_DEPS:PATH=//p' "$win/CMakeCache.txt")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder=$stage/Bramblejack
mkdir -p "$folder"
x86_64-w64-mingw32-strip -o "$folder/bramblejack.exe" "$win/bramblejack.exe"
cp "$win/data.mbx" "$win/scripts.mbx" "$folder/"
"$src/tools/notices.sh" windows "$deps" "$stage/NOTICES.txt"
# The texts with Notepad's line ends.
sed 's/$/\r/' "$src/dist/windows/README.txt" >"$folder/README.txt"
sed 's/$/\r/' "$src/LICENSE" >"$folder/LICENSE.txt"
sed 's/$/\r/' "$stage/NOTICES.txt" >"$folder/NOTICES.txt"
# The same zip from the same sources: every file dated by the last commit.
stamp=$(git -C "$src" log -1 --format=%cI 2>/dev/null || echo 2026-01-01T00:00:00Z)
find "$folder" -exec touch -d "$stamp" {} +

rm -f "$out.new"
(cd "$stage" && find Bramblejack | LC_ALL=C sort | zip -q -X -9 "$out.new" -@)
size=$(stat -c %s "$out.new")
if [ "$size" -ge $((3 * 1024 * 1024)) ]; then
    rm -f "$out.new"
    echo "zip.sh: the zip is $size bytes, not under 3 MB" >&2
    exit 1
fi
mv "$out.new" "$out"
echo "zip.sh: $out, $size bytes" >&2
