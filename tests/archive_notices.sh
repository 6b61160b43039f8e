# What the Windows and web zip tests check of an archive's licence files.
# Sourced; the caller defines fail MESSAGE.
#
# archive_licence LICENSE_COPY: the archive's copy of LICENSE is the tree's
# ($src/LICENSE; Notepad's line ends aside), and that names both licences
# and holds both whole texts (the GPL's as Debian ships it).
archive_licence() {
    local copy
    copy=$(mktemp)
    tr -d '\r' <"$1" >"$copy"
    cmp -s "$copy" "$src/LICENSE" || fail "$(basename "$1") is not the tree's LICENSE"
    rm -f "$copy"
    local spdx
    for spdx in GPL-3.0-or-later CC-BY-SA-4.0; do
        grep -q "(SPDX: $spdx)" "$src/LICENSE" || fail "LICENSE does not name $spdx"
    done
    # From the GPL's title to its last line, as /usr/share/common-licenses has it.
    sed -n '/^ *GNU GENERAL PUBLIC LICENSE$/,/^<https:\/\/www.gnu.org\/licenses\/why-not-lgpl.html>.$/p' \
        "$src/LICENSE" | cmp -s - /usr/share/common-licenses/GPL-3 || fail "LICENSE lacks the GPL's whole text"
    local line
    for line in "Attribution-ShareAlike 4.0 International" "Section 1 -- Definitions." \
                "Section 8 -- Interpretation." "Creative Commons may be contacted at creativecommons.org."; do
        grep -qxF "$line" "$src/LICENSE" || fail "LICENSE lacks CC BY-SA 4.0's \"$line\""
    done
}

# notices_section NOTICES NAME: the body of NAME's section.
notices_section() {
    awk -v header="# $2" '
        $0 == header { on = 1; bars = 0; next }
        on && length($0) == 72 && $0 ~ /^#+$/ { if (++bars == 2) exit; next }
        on { print }' "$1"
}

# archive_notices NOTICES BUILT ROW...: NOTICES names each Debian source
# package of BUILT (a libraries prefix's .complete: "zlib=1:1.2.13.dfsg-1
# ...") at its version, and each ROW "NAME|PHRASE|PHRASE..." has a section
# holding every phrase, those of the licence its authors give and of
# Debian's copyright file.
archive_notices() {
    local file=$1 built=$2 name entry package version notices
    shift 2
    name=$(basename "$file")
    [ -s "$file" ] || fail "the archive has no $name"
    notices=$(mktemp)
    tr -d '\r' <"$file" >"$notices"
    for entry in $(cat "$built"); do
        package=${entry%%=*} version=${entry#*=}
        grep -qxF "# Debian source package $package $version" "$notices" ||
            fail "$name has no notice of $package $version, which is built in"
    done
    local row part phrase phrases body
    for row in "$@"; do
        part=${row%%|*}
        body=$(notices_section "$notices" "$part")
        [ -n "$body" ] || fail "$name has no section for $part"
        IFS='|' read -r -a phrases <<<"${row#*|}"
        for phrase in "${phrases[@]}"; do
            grep -qF -- "$phrase" <<<"$body" || fail "$part's notice lacks \"$phrase\""
        done
        echo "$part: $(wc -l <<<"$body") lines of notice"
    done
    rm -f "$notices"
}

# The libraries both builds link, with phrases of their licences.
notices_libraries=(
    "SDL2|Sam Lantinga|This notice may not be removed or altered|Upstream-Name: SDL"
    "AdPlug|GNU LESSER GENERAL PUBLIC LICENSE|Version 2.1, February 1999|Upstream-Name: AdPlug"
    "libbinio|GNU LESSER GENERAL PUBLIC LICENSE|Version 2.1, February 1999|libbinio"
    "libpng|PNG Reference Library License version 2|Upstream-Name: libpng"
    "zlib|Jean-loup Gailly and Mark Adler|This notice may not be removed or altered|Upstream-Name: zlib"
)
