#!/usr/bin/env bash
# Leaves X.gz (gzip -9) and X.br (brotli, its best) beside each file of the
# site that compresses (the page, its scripts, the wasm, the data, ...), for
# a server to send whichever the browser takes: bramblejack-board does, and
# so do static hosts set up for it. A copy no smaller than X is not kept.
# The same site gives the same bytes (no names or times in the copies);
# each copy takes its file's modification time, so that a server can tell a
# copy left from before its file changed.
#   compress.sh SITE_DIR
set -euo pipefail
site=${1:?usage: compress.sh SITE_DIR}
command -v brotli >/dev/null || { echo "compress.sh: no brotli (Debian's brotli package)" >&2; exit 1; }

for file in "$site"/*; do
    [ -f "$file" ] && [ ! -L "$file" ] || continue
    case ${file##*.} in
        html | js | mjs | wasm | css | json | webmanifest | data | svg | txt) ;;
        *) continue ;;
    esac
    size=$(stat -c %s "$file")
    gzip -9 -n -c "$file" >"$file.gz.part"
    brotli -q 11 -c "$file" >"$file.br.part"
    for copy in "$file.gz" "$file.br"; do
        if [ "$(stat -c %s "$copy.part")" -lt "$size" ]; then
            touch -r "$file" "$copy.part"
            mv -f "$copy.part" "$copy"
        else
            rm -f "$copy.part" "$copy"
        fi
    done
done
