#!/usr/bin/env bash
# The Debian package as a player gets it: apt-get installs it, the game
# runs from a folder with no data in it, keeps its top ten in the player's
# own folder, and apt-get takes it all away again. The machine is left with
# the packages it had, whatever fails on the way.
# usage: tests/deb/installed_package.sh PATH/TO/bramblejack_VERSION_ARCH.deb
# Runs apt-get as root, through sudo when not root.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DEB" >&2; exit 2; }
deb=$(realpath "$1")
. "$(dirname "$0")/../../tools/setup.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' bramblejack 2>/dev/null | grep -q "ok installed"; }
# Known to dpkg at all, even as configuration files left behind.
known() { dpkg-query -W -f='${Status}' bramblejack 2>/dev/null | grep -qv "not-installed"; }
game=/usr/games/bramblejack

# Someone's own copy of the game is not ours to replace or remove.
! known || fail "the bramblejack package is already on this machine; remove it first"
[ ! -e "$game" ] || fail "$game exists and belongs to no package of ours"

work=$(mktemp -d)
dpkg-query -W -f='${Package}\n' | sort >"$work/before.txt"
cleanup() {
    if known; then
        as_root env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq bramblejack >/dev/null || true
    fi
    # What apt-get brought in for the package goes too.
    local extra
    extra=$(dpkg-query -W -f='${Package}\n' | sort | comm -13 "$work/before.txt" - || true)
    if [ -n "$extra" ]; then
        # shellcheck disable=SC2086
        as_root env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq $extra >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

echo "-- apt-get install $(basename "$deb")"
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" \
    >"$work/install.log" 2>&1 || fail "apt-get install: $(cat "$work/install.log")"
installed || fail "dpkg does not list bramblejack as installed"
[ -x "$game" ] || fail "no $game"

# To the title, a game that enters the top ten, and out through the quit
# path; a scratch home, so the player's folder is the one we look at.
mkdir -p "$work/empty" "$work/home" "$work/xdg"
{
    echo "300 tap Enter"
    for t in $(seq 450 12 2400); do echo "$t tap Space"; done
    printf '%s\n' "2900 tap M" "2910 tap O" "2930 tap Enter"
} >"$work/input.txt"
echo "-- $game --headless"
status=0
(cd "$work/empty" && HOME=$work/home XDG_DATA_HOME=$work/xdg "$game" --headless --frames 3000 \
    --input "$work/input.txt" --log "$work/events.log" >"$work/out.txt" 2>"$work/err.txt") || status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/out.txt" "$work/err.txt")"
! grep -q Error "$work/out.txt" "$work/err.txt" || fail "it printed an error: $(cat "$work/out.txt" "$work/err.txt")"
grep -q "Thanks for playing" "$work/out.txt" || fail "no exit text: $(cat "$work/out.txt")"
grep -q '"event":"high_score","place":1' "$work/events.log" || fail "the game did not enter the top ten"
[ "$(head -c 2 "$work/xdg/bramblejack/high.scr" 2>/dev/null)" = mo ] ||
    fail "no top ten in \$XDG_DATA_HOME/bramblejack: $(ls -R "$work/xdg" "$work/home")"
[ -z "$(ls -A "$work/empty")" ] || fail "it left files where it ran: $(ls -A "$work/empty")"
[ -z "$(ls -A "$work/home")" ] || fail "it wrote to \$HOME, not \$XDG_DATA_HOME: $(ls -A "$work/home")"

echo "-- apt-get remove --purge bramblejack"
as_root env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq bramblejack \
    >"$work/remove.log" 2>&1 || fail "apt-get remove: $(cat "$work/remove.log")"
! known || fail "dpkg still knows bramblejack after the purge"
[ ! -e "$game" ] || fail "$game is still there"
[ ! -e /usr/share/games/bramblejack ] || fail "/usr/share/games/bramblejack is still there"
echo "package test passed"
