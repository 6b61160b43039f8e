#!/usr/bin/env bash
# The game cross-compiled for Windows and run under Wine plays exactly as
# the native one on the cases of tests/same_play.sh, on its own data.mbx
# and scripts.mbx (made by its own mkdata, under Wine: the same bytes as the
# native ones), and on a top ten whose scores hold the bytes 0x1A, 0x0D and
# 0x0A, which it reads whole and writes back byte for byte as the native
# game does. The Windows build is kept in WINDOWS_DIR between runs. Exits 77
# (skipped) without MinGW-w64 or Wine.
#
#   game_same.sh SOURCE_DIR NATIVE_BUILD_DIR WINDOWS_DIR
set -euo pipefail
src=$(realpath "$1")
native=$(realpath "$2")
win=$3

. "$src/tests/windows/windows_build.sh"
. "$src/tests/same_play.sh"
windows_need

# --- the Windows game ----------------------------------------------------------

windows_build bramblejack data
for f in data.mbx scripts.mbx; do
    cmp -s "$native/$f" "$win/$f" || fail "the Windows mkdata made another $f"
done
# Only Windows' own DLLs: nothing of ours to ship beside the .exe.
dlls=$(x86_64-w64-mingw32-objdump -p "$win/bramblejack.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' |
    sort -u | tr '\n' ' ')
for dll in $dlls; do
    case $dll in
        kernel32.dll | user32.dll | gdi32.dll | winmm.dll | imm32.dll | ole32.dll | oleaut32.dll | \
        version.dll | advapi32.dll | setupapi.dll | shell32.dll | msvcrt.dll | dinput8.dll | \
        api-ms-win-*.dll) ;;
        *) fail "bramblejack.exe needs $dll" ;;
    esac
done
echo "bramblejack.exe needs $dlls"

# --- both games on the same inputs ---------------------------------------------

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
other=windows
run_other() {
    "$wine" "$win/bramblejack.exe" --data "$win/data.mbx" "$@"
}
same_play_cases

# The top ten: scores whose bytes are those that a file read or written as
# text would change (0x1A ends a text read, 0x0D 0x0A becomes 0x0A, 0x0A
# becomes 0x0D 0x0A); the recorded game enters it under the first three.
# entry NAME SCORE: a 14-byte entry (name, NUL-padded to 9; the score in 4
# bytes, little-endian; not finished).
entry() {
    local name=$1 score=$2 i
    printf '%s' "$name"
    for ((i = ${#name}; i < 9; i++)); do printf '\0'; done
    for i in 0 8 16 24; do printf "\\x$(printf '%02x' $(((score >> i) & 255)))"; done
    printf '\0'
}
mkdir "$work/table.start"
{
    entry ANNA $((0x0D0A1A))
    entry BEN $((0x0A1A0D))
    entry CLEO $((0x0A0D0A))
    entry DAN $((0x0D1A))
    entry EVE $((0x0D0A))
    entry FOX $((0x0A1A))
    entry GUS $((0x0A0D))
    entry HAL $((0x1A))
    entry IDA $((0x0D))
    entry JO $((0x0A))
} >"$work/table.start/high.scr"
[ "$(stat -c %s "$work/table.start/high.scr")" = 140 ] || fail "table: the crafted high.scr is not 140 bytes"
both table --headless --input "$work/record/rec.txt" --log run.log --shot 3400:shot-3400.png
grep -q '"event":"high_score","place":4,"name":"moss"' "$work/table/native/run.log" ||
    fail "table: moss did not enter the crafted top ten at place 4"
# Moss went in at place 4: the first three and the six after him are the
# crafted bytes, unchanged.
cmp -s <(head -c 42 "$work/table/windows/high.scr") <(head -c 42 "$work/table.start/high.scr") ||
    fail "table: the Windows game changed the first three entries"
cmp -s <(tail -c 84 "$work/table/windows/high.scr") <(head -c 126 "$work/table.start/high.scr" | tail -c 84) ||
    fail "table: the Windows game changed the entries after moss's"

# Names with letters outside ASCII, in the working folder's name and the
# files': Windows takes them from the game in UTF-8 and gives them back so.
both "ünïcødé" --headless --input "$work/record/rec.txt" --frames 3000 --log run.log --record "récörd.txt" \
    --shot "2000:shöt.png"
[ -s "$work/ünïcødé/windows/récörd.txt" ] && [ -s "$work/ünïcødé/windows/shöt.png" ] ||
    fail "ünïcødé: the Windows game wrote no récörd.txt or shöt.png"

# Without --data the Windows game finds its data beside its .exe, and keeps
# the player's files in %APPDATA%\Bramblejack (in the build's Wine folder).
mkdir "$work/beside"
appdata=$("$wine" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
appdata_unix=$("$wine" winepath -u "$appdata" 2>/dev/null)
rm -rf "$appdata_unix/Bramblejack"
(cd "$work/beside" && "$wine" "$win/bramblejack.exe" --headless --frames 100 --log run.log >out.txt 2>err.txt) ||
    fail "beside: the Windows game did not start without --data: $(cat "$work/beside/err.txt")"
[ -f "$appdata_unix/Bramblejack/high.scr" ] || fail "beside: no high.scr in $appdata"
[ ! -e "$work/beside/high.scr" ] || fail "beside: high.scr written in the working folder"
echo "the native and the Windows game play the same"
