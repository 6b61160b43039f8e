#!/usr/bin/env bash
# Calls only go down the layers: each folder of src/ may include only the
# folders named for it here (its own, and those it stands on). Prints every
# include that goes the wrong way and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A may=(
    [platform]="platform"
    [modex]="modex"
    [kit]="kit platform"
    [engine]="engine modex kit platform"
    [persist]="persist engine kit platform"
    [sound]="sound engine kit platform"
    [game]="game sound persist engine modex kit platform"
    [front]="front game sound persist engine modex kit platform"
)
bad=0
for dir in src/*/; do
    layer=$(basename "$dir")
    if [ -z "${may[$layer]+set}" ]; then
        echo "src/$layer/: a folder with no place in the layers"
        bad=1
        continue
    fi
    while IFS=: read -r file used; do
        case " ${may[$layer]} " in
            *" $used "*) ;;
            *) echo "$file includes $used/: $layer/ may use only ${may[$layer]}"; bad=1 ;;
        esac
    done < <(grep -oE '^#include "[a-z_]+/' -r "$dir" | sed -E 's|#include "([a-z_]+)/|\1|')
done
[ "$bad" -eq 0 ] && echo "layers: every include goes down"
exit "$bad"
