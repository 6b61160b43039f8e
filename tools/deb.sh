#!/usr/bin/env bash
# Builds the Debian packages with Debian's own tools, from a copy of the
# tree, and checks them as Debian would: lintian on the packages and their
# .changes and appstreamcli on the game's metainfo, warnings failing like
# errors; and the board's systemd unit as systemd-analyze rates it.
#   tools/deb.sh DIR [SITE]  builds in DIR (emptied first) the game's package
#                            bramblejack_VERSION_amd64.deb and the board's
#                            bramblejack-board_VERSION_amd64.deb; the last two
#                            lines printed are their paths
# The board's package carries the browser page, which is an emscripten build
# on libraries cached outside the tree (tools/web/deps.sh): made here first,
# in DIR/web, or taken as built from SITE (a web build's site/ folder, as
# ./release has one), and handed to dpkg-buildpackage as prebuilt/site/ in
# the tree it builds from (debian/rules).
# Shared by ./release and ./check; the packages it needs are in tools/setup.sh
# (DEB_PACKAGES, and WEB_PACKAGES for the page).
set -euo pipefail
[ $# -eq 1 ] || [ $# -eq 2 ] || { echo "usage: tools/deb.sh DIR [SITE]" >&2; exit 2; }
dir=$(realpath -m "$1")
site=${2:+$(realpath "$2")}
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

# One version: CMake's. The package's changelog and the metainfo's newest
# release must say the same, of the same day.
version=$(sed -n 's/^project(bramblejack VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "No project version in CMakeLists.txt" >&2; exit 1; }
deb_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
deb_date=$(date -u -d "$(dpkg-parsechangelog -l debian/changelog -S Date)" +%F)
release=$(grep -m1 -o '<release version="[^"]*" date="[^"]*"' dist/bramblejack.metainfo.xml || true)
release_version=$(echo "$release" | sed -n 's/.*version="\([^"]*\)".*/\1/p')
release_date=$(echo "$release" | sed -n 's/.*date="\([^"]*\)".*/\1/p')
if [ "$deb_version" != "$version" ] || [ "$release_version" != "$version" ] ||
        [ "$release_date" != "$deb_date" ]; then
    echo "The versions disagree: CMakeLists.txt says $version, debian/changelog $deb_version of" \
        "$deb_date, dist/bramblejack.metainfo.xml's newest release ${release_version:-none} of" \
        "${release_date:-no date}." >&2
    echo "Give the release an entry in both (dch -v $version; a <release> first in <releases>)." >&2
    exit 1
fi

# dpkg-buildpackage builds in the source tree and writes beside it: a copy
# of the files git knows (committed or not, but not ignored), so neither
# the tree nor its build folders are touched.
# It is emptied: never the tree itself or a folder above it.
case "$PWD/" in
    "$dir"/*) echo "tools/deb.sh: $dir holds the source tree" >&2; exit 2 ;;
esac
rm -rf "$dir"
src=$dir/bramblejack-$version
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$src"

if [ -z "$site" ]; then
    echo "== the browser page: building in $dir/web"
    # Debian's emscripten needs Debian's node modules.
    export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
    { emcmake cmake -S . -B "$dir/web" -DCMAKE_BUILD_TYPE=Release -DBRAMBLEJACK_TESTS=OFF \
        -DBRAMBLEJACK_BENCH=OFF && cmake --build "$dir/web" -j"$jobs" --target bramblejack_page; } \
        >"$dir/web.log" 2>&1 || {
        tail -n 40 "$dir/web.log"
        echo "The web build failed; the whole log is $dir/web.log" >&2
        exit 1
    }
    site=$dir/web/site
fi
[ -f "$site/index.html" ] || { echo "tools/deb.sh: $site has no index.html: not a web build's site" >&2; exit 1; }
mkdir -p "$src/prebuilt"
# Keeping the files' times: a compressed copy older than its file is not sent.
cp -a "$site" "$src/prebuilt/site"

echo "== Debian packages: building in $dir"
(cd "$src" && dpkg-buildpackage --build=binary --no-sign -J"$jobs") >"$dir/build.log" 2>&1 || {
    tail -n 40 "$dir/build.log"
    echo "dpkg-buildpackage failed; the whole log is $dir/build.log" >&2
    exit 1
}
deb=$dir/bramblejack_${version}_amd64.deb
board_deb=$dir/bramblejack-board_${version}_amd64.deb
changes=$dir/bramblejack_${version}_amd64.changes
for f in "$deb" "$board_deb" "$changes"; do
    [ -f "$f" ] || { echo "dpkg-buildpackage made no $f" >&2; exit 1; }
done

echo "== lintian"
# The .changes names both packages: each is checked.
lintian --fail-on error,warning --display-level ">=warning" "$changes"

echo "== appstreamcli"
unpacked=$dir/unpacked
dpkg-deb -x "$deb" "$unpacked"
metainfo=("$unpacked"/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || { echo "The package has no metainfo" >&2; exit 1; }
# --no-net: the screenshots' host is not reachable from here.
appstreamcli validate --no-net --pedantic "${metainfo[@]}"
appstreamcli validate-tree --no-net "$unpacked"

echo "== systemd-analyze security"
# The board's unit as packaged, rated as systemd would rate it running:
# at most 2.0 (0 is shut in entirely, 10 not at all).
board_unpacked=$dir/board-unpacked
dpkg-deb -x "$board_deb" "$board_unpacked"
unit=$board_unpacked/lib/systemd/system/bramblejack-board.service
[ -f "$unit" ] || { echo "The board's package has no $unit" >&2; exit 1; }
systemd-analyze security --offline=true --no-pager "$unit" >"$dir/security.txt" 2>&1 || true
exposure=$(sed -n 's/.*Overall exposure level for bramblejack-board.service: \([0-9.]*\).*/\1/p' "$dir/security.txt")
[ -n "$exposure" ] || { cat "$dir/security.txt"; echo "systemd-analyze gave no rating" >&2; exit 1; }
echo "bramblejack-board.service: exposure $exposure"
if ! awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }'; then
    grep '✗' "$dir/security.txt" || true
    echo "bramblejack-board.service is rated $exposure, above 2.0" >&2
    exit 1
fi

echo "$deb"
echo "$board_deb"
