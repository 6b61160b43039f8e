#!/usr/bin/env bash
# Builds the Debian package with Debian's own tools, from a copy of the
# tree, and checks it as Debian would: lintian on the package and its
# .changes and appstreamcli on its metainfo, warnings failing like errors.
#   tools/deb.sh DIR    builds in DIR (emptied first); the last line printed
#                       is the path of the .deb
# Shared by ./release and ./check; the packages it needs are in tools/setup.sh.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: tools/deb.sh DIR" >&2; exit 2; }
dir=$(realpath -m "$1")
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

echo "== Debian package: building in $dir"
(cd "$src" && dpkg-buildpackage --build=binary --no-sign -J"$jobs") >"$dir/build.log" 2>&1 || {
    tail -n 40 "$dir/build.log"
    echo "dpkg-buildpackage failed; the whole log is $dir/build.log" >&2
    exit 1
}
deb=$dir/bramblejack_${version}_amd64.deb
changes=$dir/bramblejack_${version}_amd64.changes
[ -f "$deb" ] && [ -f "$changes" ] || { echo "dpkg-buildpackage made no $deb" >&2; exit 1; }

echo "== lintian"
lintian --fail-on error,warning --display-level ">=warning" "$changes"

echo "== appstreamcli"
unpacked=$dir/unpacked
dpkg-deb -x "$deb" "$unpacked"
metainfo=("$unpacked"/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || { echo "The package has no metainfo" >&2; exit 1; }
# --no-net: the screenshots' host is not reachable from here.
appstreamcli validate --no-net --pedantic "${metainfo[@]}"
appstreamcli validate-tree --no-net "$unpacked"

echo "$deb"
