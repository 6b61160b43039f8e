#!/usr/bin/env bash
# cmake --install into a fresh prefix, then what a distribution would look
# at: the game runs from any folder on the installed data, and the desktop
# entry, icons and manual page are well formed.
# usage: installed_game.sh CMAKE BUILD_DIR CONFIGURED_DATADIR
set -euo pipefail
cmake=$1
build=$2
configured_datadir=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
prefix=$work/prefix
mkdir "$work/elsewhere"
# The player's own files go to the per-user folder: here, not the real one.
export XDG_DATA_HOME=$work/xdg

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || fail "install: $(cat "$work/install.log")"

game=$prefix/bin/bramblejack
[ -x "$game" ] || fail "no $game"
for f in data.mbx scripts.mbx; do
    cmp -s "$build/$f" "$prefix/share/bramblejack/$f" || fail "share/bramblejack/$f is not the built $f"
done

# From a folder that has no data in it, and not beside the build: the game
# finds share/bramblejack next to its own bin/.
run_game() {
    (cd "$work/elsewhere" && "$game" --headless --frames 300 >"$work/out.txt" 2>"$work/err.txt")
}
status=0
run_game || status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/err.txt")"
if grep -q Error "$work/out.txt" "$work/err.txt"; then
    fail "it printed an error: $(cat "$work/out.txt" "$work/err.txt")"
fi
grep -q "Thanks for playing" "$work/out.txt" || fail "no exit text: $(cat "$work/out.txt")"
# And it was that copy it read: without it the game has nothing to open.
# (Unless a real install sits in the configured data dir, which it would
# find instead; then this proves nothing and is left out.)
if [ ! -e "$configured_datadir/data.mbx" ]; then
    mv "$prefix/share/bramblejack/data.mbx" "$work/data.mbx"
    status=0
    run_game || status=$?
    [ "$status" -ne 0 ] || fail "ran without share/bramblejack/data.mbx: it read another copy"
    mv "$work/data.mbx" "$prefix/share/bramblejack/data.mbx"
else
    echo "note: $configured_datadir/data.mbx exists; not checking which copy was read"
fi

# The top ten is the player's wherever the game starts: a score made from
# one folder is on the table seen from another, and neither gets a file.
{
    echo "300 tap Enter"
    for t in $(seq 450 12 2400); do echo "$t tap Space"; done
    printf '%s\n' "2900 tap M" "2910 tap O" "2930 tap Enter"
} >"$work/score.txt"
play_for_score() {  # FOLDER: a game that enters the top ten, logged to FOLDER.log
    mkdir -p "$work/$1"
    (cd "$work/$1" && "$game" --headless --frames 3000 --input "$work/score.txt" \
        --log "$work/$1.log" >"$work/out.txt" 2>"$work/err.txt") || fail "exit status $?: $(cat "$work/err.txt")"
}
place_in() { sed -n 's/.*"event":"high_score","place":\([0-9]*\).*/\1/p' "$work/$1.log"; }
play_for_score one
play_for_score two
[ "$(place_in one)" = 1 ] || fail "the first game's entry: '$(place_in one)'"
[ "$(place_in two)" = 2 ] || fail "the second game, from another folder, did not see the first's score"
for d in elsewhere one two; do
    [ ! -e "$work/$d/high.scr" ] || fail "high.scr was left in $d"
done
[ "$(head -c 2 "$XDG_DATA_HOME/bramblejack/high.scr")" = mo ] || fail "no table in \$XDG_DATA_HOME/bramblejack"
# Without XDG_DATA_HOME, ~/.local/share.
(HOME=$work/home && unset XDG_DATA_HOME && export HOME && play_for_score three)
[ "$(place_in three)" = 1 ] && [ -f "$work/home/.local/share/bramblejack/high.scr" ] ||
    fail "no table in ~/.local/share/bramblejack"
# A folder that can't be made: the error, and the game plays on to its end.
touch "$work/file"
(XDG_DATA_HOME=$work/file/below && play_for_score four)
grep -q "^Error: Not a directory" "$work/err.txt" || fail "no Error: for an unwritable folder: $(cat "$work/err.txt")"
grep -q '"event":"high_score"' "$work/four.log" || fail "the game did not play on after the error"

# The desktop entry: valid, and it names what was installed.
desktop=$prefix/share/applications/bramblejack.desktop
[ -f "$desktop" ] || fail "no $desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
key() { sed -n "s/^$1=//p" "$desktop"; }
[ -x "$prefix/bin/$(key Exec)" ] || fail "Exec=$(key Exec) is not in bin/"
[ "$(key Terminal)" = false ] || fail "Terminal=$(key Terminal)"
[ "$(key Categories)" = "Game;ArcadeGame;" ] || fail "Categories=$(key Categories)"

# The icons: PNGs the size their folder says, with a clear background
# around a picture (neither all clear nor all solid).
icon_name=$(key Icon)
for side in 32 64 128; do
    [ -f "$prefix/share/icons/hicolor/${side}x${side}/apps/$icon_name.png" ] || fail "no ${side}x${side} icon"
done
for icon in "$prefix"/share/icons/hicolor/*/apps/"$icon_name".png; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    got=$(identify -format '%m %wx%h' "$icon") || fail "$icon is not a picture"
    [ "$got" = "PNG $size" ] || fail "$icon is $got, not PNG $size"
    corner=$(convert "$icon" -alpha extract -format '%[fx:p{0,0}]' info:)
    cover=$(convert "$icon" -alpha extract -format '%[fx:mean]' info:)
    [ "$corner" = 0 ] || fail "$icon: the corner is not clear"
    awk -v c="$cover" 'BEGIN { exit !(c > 0.2 && c < 0.9) }' || fail "$icon covers $cover of its square"
done

# The manual page: renders without a warning, has its sections, names every
# option the game's --help lists, and man-db can index it.
page=$prefix/share/man/man6/bramblejack.6
[ -f "$page" ] || fail "no $page"
groff -man -Tascii -P-bcou -ww "$page" >"$work/plain.txt" 2>"$work/groff.txt" || fail "groff failed: $(cat "$work/groff.txt")"
[ ! -s "$work/groff.txt" ] || fail "groff warns: $(cat "$work/groff.txt")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "EXIT STATUS"; do
    grep -q "^$section\$" "$work/plain.txt" || fail "the manual page has no $section"
done
"$game" --help >"$work/help.txt"
for option in $(grep -o -- '-\{1,2\}[a-z][a-z-]*' "$work/help.txt" | sort -u); do
    [ "$option" = "-walnut" ] || [ "${option#--}" != "$option" ] || continue
    grep -q -- "$option" "$work/plain.txt" || fail "the manual page leaves out $option"
done
if command -v lexgrog >/dev/null; then
    lexgrog "$page" | grep -q 'bramblejack - ' || fail "man-db reads no NAME line: $(lexgrog "$page")"
fi
echo "install test passed"
