#!/usr/bin/env bash
# Every picture the README shows must be in the repository and be a picture:
# a .gitignore rule can keep one out, and a fresh clone then shows it broken.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=0
count=0
while read -r pic; do
    case "$pic" in http://* | https://*) continue ;; esac
    count=$((count + 1))
    if ! git ls-files --error-unmatch -- "$pic" >/dev/null 2>&1; then
        echo "README shows $pic, which is not in the repository" >&2
        missing=1
    elif [ "$(head -c 8 "$pic" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
        echo "README shows $pic, which is not a PNG picture" >&2
        missing=1
    fi
done < <(grep -oE '!\[[^]]*\]\([^)]+\)' README.md | sed -E 's/.*\(([^)]+)\)$/\1/')
[ "$count" -gt 0 ] || { echo "no pictures found in the README" >&2; exit 1; }
[ "$missing" = 0 ] || exit 1
echo "README pictures: all $count in the repository"
