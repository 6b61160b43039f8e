#!/usr/bin/env bash
# Takes the screenshots in docs/screens/ with the headless game and input
# scripts: the title, the instruction, about and setup screens, the top ten,
# and a room of play.
#   tools/screens.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
game="$here/$build/bramblejack"
out="$here/docs/screens"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$work"

# The menu: instructions (two pages), about (two pages), setup.
cat >menu.txt <<'KEYS'
420 tap Down
440 tap Down
460 tap Enter
540 tap Enter
640 tap Enter
660 tap Down
680 tap Enter
870 tap Enter
1070 tap Enter
1250 tap Down
1270 tap Enter
1340 tap Enter
KEYS
"$game" --headless --data "$here/$build/data.mbx" --frames 1400 --input menu.txt \
    --shot 400:"$out/title.png" --shot 520:"$out/instructions-1.png" \
    --shot 620:"$out/instructions-2.png" --shot 850:"$out/about-1.png" \
    --shot 1050:"$out/about-2.png" --shot 1320:"$out/setup.png" >/dev/null

# Round 1 played by its demo script from the first frame (tick 450), then
# a name for the top ten.
python3 - "$here/assets/scripts/round1.txt" >game.txt <<'PY'
import sys
print("300 tap Enter")
frame = 450
for line in open(sys.argv[1]):
    words = line.split("#")[0].split()
    if len(words) != 2:
        continue
    key, cycles = words[0], int(words[1])
    if key != "pause" and cycles > 0:
        print(f"{frame} down {key}")
        print(f"{frame + cycles} up {key}")
    frame += cycles + 1
for i, k in enumerate("MOSS"):
    print(f"{3200 + 10 * i} tap {k}")
print("3250 tap Enter")
PY
"$game" --headless --data "$here/$build/data.mbx" --frames 3500 --input game.txt \
    --shot 520:"$out/round-1.png" --shot 3400:"$out/high-scores.png" >/dev/null

# The boss, in debug mode: invulnerable, Z skips the rounds.
{
    echo "30 tap 5"
    for t in 60 100 140 180 220 260 300; do echo "$t tap Z"; done
} >boss.txt
"$game" -walnut --headless --data "$here/$build/data.mbx" --frames 700 --input boss.txt \
    --shot 650:"$out/boss.png" >/dev/null
echo "screenshots in $out"
