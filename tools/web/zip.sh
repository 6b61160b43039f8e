#!/usr/bin/env bash
# The browser site as one zip for any static host: the files of a web
# build's site/ folder (the page, the game, its scripts, LICENSE.txt and
# NOTICES.txt) at the top of the zip, where a host that takes a zip looks
# for index.html; dated the day of the release (debian/changelog), in name
# order, so the same site makes the same zip.
#
#   tools/web/zip.sh SITE_DIR OUT.zip
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: tools/web/zip.sh SITE_DIR OUT.zip" >&2
    exit 2
fi
out=$(realpath -m "$2")
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
for f in index.html sw.js LICENSE.txt NOTICES.txt; do
    [ -f "$1/$f" ] || { echo "zip.sh: $1 holds no $f: not a web build's site" >&2; exit 1; }
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp -r "$1" "$stage/site"
stamp=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Timestamp)
find "$stage/site" -exec touch -h -d "@$stamp" {} +
rm -f "$out.new"
(cd "$stage/site" && find . -type f | LC_ALL=C sort | sed 's|^\./||' | TZ=UTC zip -X -q "$out.new" -@)
mv "$out.new" "$out"
echo "zip.sh: $out, $(stat -c %s "$out") bytes" >&2
