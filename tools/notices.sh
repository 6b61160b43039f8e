#!/usr/bin/env bash
# NOTICES.txt of an archive: the licences of the libraries built into the
# Windows game or the browser page, each as its authors give it and as
# Debian's copyright file of its source package states it, after a table of
# what is built in, from which source, under which licence.
#
#   tools/notices.sh windows DEPS_PREFIX OUT   the prefix of tools/windows/deps.sh
#                                              (its share/licenses/), and MinGW's
#                                              runtime as installed here
#   tools/notices.sh web LICENCES_PREFIX OUT   the prefix of tools/web/licences.sh,
#                                              and emscripten's runtime as installed
#
# The same inputs give the same file (no dates), so the archives stay the
# same from the same sources. Fails when a library has no licence text.
set -euo pipefail
if [ $# -ne 3 ] || { [ "$1" != windows ] && [ "$1" != web ]; }; then
    echo "usage: tools/notices.sh windows|web PREFIX OUT" >&2
    exit 2
fi
platform=$1
prefix=$2
out=$3
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
version=$(sed -n 's/^project(bramblejack VERSION \([^ )]*\).*/\1/p' "$src/CMakeLists.txt")
fail() { echo "notices.sh: $*" >&2; exit 1; }

if [ "$platform" = windows ]; then licences=$prefix/share/licenses; else licences=$prefix; fi
[ -f "$prefix/.complete" ] || fail "$prefix is not a finished build of the libraries"
# The versions the prefix was built from: "zlib=1:1.2.13.dfsg-1 libpng1.6=...".
built=$(cat "$prefix/.complete")
built_version() {
    local v
    v=$(tr ' ' '\n' <<<"$built" | sed -n "s/^$1=//p")
    [ -n "$v" ] || fail "$prefix/.complete names no $1"
    echo "$v"
}

# The licence of a DEP-5 copyright file's "Files: *" paragraph.
main_licence() {
    awk 'BEGIN { RS = ""; FS = "\n" }
         {
             files = ""; licence = ""; infiles = 0
             for (i = 1; i <= NF; i++) {
                 if ($i ~ /^Files:/) { files = substr($i, 7); infiles = 1; continue }
                 if (infiles && $i ~ /^[ \t]/) { files = files " " $i; continue }
                 infiles = 0
                 if ($i ~ /^License:/ && licence == "") licence = substr($i, 10)
             }
             gsub(/[ \t]+/, "", files)
             if (files == "*") { sub(/^[ \t]+/, "", licence); print licence; exit }
         }' "$1"
}

# Each part built in: its name, what it does, the Debian source package and
# version, its licence in short, and its licence files (the authors' first,
# Debian's copyright file last).
names=() roles=() sources=() summaries=() files=() covered=""
part() {
    names+=("$1") roles+=("$2") sources+=("$3") summaries+=("$4")
    shift 4
    local f
    for f in "$@"; do [ -s "$f" ] || fail "no licence file $f"; done
    files+=("$(printf '%s\n' "$@")")
}

# library NAME ROLE PACKAGE FOLDER: one of the libraries of the prefix.
library() {
    local dir=$licences/$4 f texts=()
    [ -f "$dir/copyright" ] || fail "no licences of $1 in $dir"
    # The upstream licence files; zlib's older sources have it in README only.
    for f in "$dir"/COPYING* "$dir"/LICENSE* "$dir"/LICENCE*; do
        if [ -f "$f" ]; then texts+=("$f"); fi
    done
    if [ ${#texts[@]} -eq 0 ] && [ -f "$dir/README" ]; then texts+=("$dir/README"); fi
    [ ${#texts[@]} -gt 0 ] || fail "$dir holds no licence text of $1 beside Debian's copyright file"
    local version summary
    version=$(built_version "$3")
    summary=$(main_licence "$dir/copyright")
    [ -n "$summary" ] || fail "$dir/copyright names no licence for Files: *"
    part "$1" "$2" "$3 $version" "$summary" "${texts[@]}" "$dir/copyright"
    covered+=" $3 "
}

# installed NAME ROLE SUMMARY PACKAGE: a part of the toolchain, from its
# Debian package on this machine.
installed() {
    local s
    s=$(dpkg-query -W -f '${source:Package} ${source:Version}' "$4" 2>/dev/null) || fail "$4 is not installed"
    part "$1" "$2" "$s (binary package $4)" "$3" "/usr/share/doc/$4/copyright"
}

library SDL2 "window, screen, sound, keys and controllers" libsdl2 SDL2
library AdPlug "the sound card's FM chip and the songs' player" adplug adplug
library libbinio "AdPlug's file reading" libbinio libbinio
library libpng "PNG pictures (screenshots)" libpng1.6 libpng
library zlib "compression, for libpng" zlib zlib
# A library added to the builds needs its line above.
for entry in $built; do
    case $covered in
        *" ${entry%%=*} "*) ;;
        *) fail "$prefix holds ${entry%%=*}, which has no notice here" ;;
    esac
done
if [ "$platform" = windows ]; then
    what=bramblejack.exe
    title="Bramblejack $version for Windows"
    installed "MinGW-w64 runtime and winpthreads" "the C runtime's start-up and helpers, threads" \
        "ZPL-2.1; winpthreads Expat" mingw-w64-x86-64-dev
    installed "GCC runtime libraries" "libstdc++ (the C++ library), libgcc" \
        "GPL-3+ with the GCC Runtime Library Exception" g++-mingw-w64-x86-64-posix
    runtime_note="The runtime comes with Debian's MinGW-w64 compiler, from the packages named.
The GCC runtime libraries are under the GPL with the GCC Runtime Library Exception,
which lets a program compiled by GCC carry them under the program's own terms;
their notice is here all the same."
else
    what="The page (index.js and index.wasm)"
    title="Bramblejack $version for the browser"
    installed "Emscripten's runtime" "musl libc, libc++, libc++abi, compiler-rt, dlmalloc, the JavaScript glue" \
        "Expat or NCSA; musl Expat; LLVM's libraries Apache-2.0 with LLVM exception; dlmalloc public domain" emscripten
    runtime_note="The runtime comes with Debian's emscripten compiler. Its copyright file
covers all of emscripten; what the page holds of it is its runtime: the C
and C++ libraries and the JavaScript glue."
fi

# paragraph TEXT: filled to the width of the rest.
paragraph() { echo; fmt -w 74 <<<"$1"; }

{
    echo "$title: the libraries built in"
    echo "$title: the libraries built in" | tr -c '\n' '='
    paragraph "$what is the Bramblejack developers' game (LICENSE.txt: the code
under GPL-3.0-or-later, the pictures, sounds, songs and texts under CC-BY-SA-4.0),
with these built into it, each free software under its own licence:"
    echo
    for i in "${!names[@]}"; do
        printf '  %s: %s\n      %s\n      Debian source package %s\n' "${names[$i]}" "${roles[$i]}" \
            "${summaries[$i]}" "${sources[$i]}"
    done
    paragraph "The libraries are built from Debian's source packages of those versions
(Debian 12, bookworm), as Debian patches them: \"apt-get source PACKAGE=VERSION\"
fetches one. $runtime_note"
    paragraph "AdPlug and libbinio are under the GNU Lesser General Public License 2.1
or later, and the game under the GPL: whoever passes this archive on owes its
recipients the source of the game (the Bramblejack source tree of version
$version) and of these libraries (the source packages above), so that anyone
can rebuild the game, with a changed library too."
    paragraph "Below, for each: the licence as its authors give it, then Debian's
copyright file, which names the authors and the licence of every file of the
source."
    for i in "${!names[@]}"; do
        printf '\n\n'
        printf '%.0s#' {1..72}
        printf '\n# %s\n# Debian source package %s\n' "${names[$i]}" "${sources[$i]}"
        printf '%.0s#' {1..72}
        printf '\n'
        while IFS= read -r f; do
            if [ "$(basename "$f")" = copyright ]; then
                printf '\n--- Debian'"'"'s copyright file\n\n'
            else
                printf '\n--- %s\n\n' "$(basename "$f")"
            fi
            cat "$f"
        done <<<"${files[$i]}"
    done
} >"$out.new"
mv "$out.new" "$out"
