#!/usr/bin/env bash
# The board's package as a host gets it: apt-get installs it with the game,
# its unit passes systemd-analyze verify, and its ExecStart, read from the
# installed unit with the installed configuration file filled in, runs as an
# unprivileged user with no capabilities (as its dynamic user would; systemd
# itself does not run here): it serves the page and the API, plays a record
# the installed game made to the score that game saw, keeps it in the state
# folder, and makes no system call the unit's filter would refuse; in a
# read-only system but for the unit's own folders. Then
# apt-get purges both, the service's folders with them, and the machine has
# the packages it had.
# usage: tests/deb/installed_board.sh GAME.deb BOARD.deb
# Runs as root (through sudo when not): it installs, mounts and switches user.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 GAME.deb BOARD.deb" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || exec sudo -- "$0" "$@"
game_deb=$(realpath "$1")
board_deb=$(realpath "$2")
fail() { echo "FAIL: $*" >&2; exit 1; }
known() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -qv "not-installed"; }
unit=/lib/systemd/system/bramblejack-board.service
config=/etc/default/bramblejack-board
wants=/etc/systemd/system/multi-user.target.wants/bramblejack-board.service
board=/usr/sbin/bramblejack-board
game=/usr/games/bramblejack

# Someone's own copy is not ours to replace or remove.
for p in bramblejack bramblejack-board; do
    ! known "$p" || fail "the $p package is already on this machine; remove it first"
done
# The service's folders, as systemd makes them for a dynamic user.
service_dirs=(/var/lib/private/bramblejack-board /var/lib/bramblejack-board
    /var/cache/private/bramblejack-board /var/cache/bramblejack-board)
for f in "$board" "$game" "$unit" "$config" "${service_dirs[@]}"; do
    [ ! -e "$f" ] && [ ! -L "$f" ] || fail "$f exists and belongs to no package of ours"
done
# The service's user: one of the numbers systemd gives dynamic users, and
# nobody's on this machine.
uid=
for u in $(seq 61900 61999); do
    if ! getent passwd "$u" >/dev/null && ! getent group "$u" >/dev/null &&
            ! ps -e -o uid= | grep -qx " *$u"; then
        uid=$u
        break
    fi
done
[ -n "$uid" ] || fail "no free user number from 61900 to 61999"

work=$(mktemp -d)
chmod 755 "$work"
dpkg-query -W -f='${Package}\n' | sort >"$work/before.txt"
tracer=
cleanup() {
    # The board we started, if a check failed while it ran.
    if [ -n "$tracer" ] && kill -0 "$tracer" 2>/dev/null; then
        local child
        for child in $(pgrep -P "$tracer" || true); do kill "$child" 2>/dev/null || true; done
        kill "$tracer" 2>/dev/null || true
        wait "$tracer" 2>/dev/null || true
    fi
    if known bramblejack-board || known bramblejack; then
        env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq bramblejack-board bramblejack \
            >/dev/null || true
    fi
    local extra
    extra=$(dpkg-query -W -f='${Package}\n' | sort | comm -13 "$work/before.txt" - || true)
    if [ -n "$extra" ]; then
        # shellcheck disable=SC2086
        env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq $extra >/dev/null || true
    fi
    # Made below for the purge to remove: not left if it did not.
    if [ -n "${made_dirs:-}" ]; then rm -rf "${service_dirs[@]}"; fi
    rm -rf "$work"
}
trap cleanup EXIT

echo "-- apt-get install $(basename "$game_deb") $(basename "$board_deb")"
env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$game_deb" "$board_deb" \
    >"$work/install.log" 2>&1 || fail "apt-get install: $(cat "$work/install.log")"
for f in "$board" "$game" "$unit" "$config" /usr/share/bramblejack-board/site/index.html; do
    [ -e "$f" ] || fail "no $f after the install"
done
dpkg-query -W -f='${Conffiles}\n' bramblejack-board | grep -q "^ $config " || fail "$config is not a conffile"
[ -L "$wants" ] || fail "the unit is not enabled: no $wants"

echo "-- systemd-analyze verify"
# It exits 0 on an unknown key or call group (which it ignores, as systemd
# would: a hardening line lost to a typo); anything it says is a fault.
systemd-analyze verify "$unit" >"$work/verify.txt" 2>&1 || true
[ ! -s "$work/verify.txt" ] || fail "systemd-analyze verify: $(cat "$work/verify.txt")"

# --- ExecStart, as systemd would expand it --------------------------------
# The configuration file as a host edits it: the port 0 (any free one, which
# the board prints), the address left as installed.
sed -i 's/^BOARD_PORT=.*/BOARD_PORT=0/' "$config"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ "$(echo "$exec_start" | wc -l)" -eq 1 ] && [ -n "$exec_start" ] || fail "not one ExecStart in $unit"
case $exec_start in
    *[\"\'\\]* | [-@+!:]*) fail "ExecStart has quotes, escapes or prefixes this test does not expand: $exec_start" ;;
esac
grep -q '^EnvironmentFile=/etc/default/bramblejack-board$' "$unit" || fail "the unit does not read $config"
# Its variables, as EnvironmentFile= reads such a file (KEY=value lines,
# quotes around a value taken off); they are the service's environment too.
declare -A conf=()
service_env=()
while IFS= read -r line; do
    case $line in '' | '#'*) continue ;; esac
    [[ $line =~ ^([A-Za-z_][A-Za-z0-9_]*)=(.*)$ ]] || fail "$config: not KEY=value: $line"
    k=${BASH_REMATCH[1]}
    v=${BASH_REMATCH[2]}
    [[ $v =~ ^\"(.*)\"$ ]] && v=${BASH_REMATCH[1]}
    conf[$k]=$v
    service_env+=("$k=$v")
done <"$config"
[ "${conf[BOARD_HOST]:-}" = 127.0.0.1 ] || fail "$config does not listen on 127.0.0.1 as installed: '${conf[BOARD_HOST]:-}'"
# Its folders: %S and %C are /var/lib and /var/cache, made for the service's
# user by StateDirectory= and CacheDirectory=; here they are scratch ones.
state=$work/state
cache=$work/cache
mkdir -p "$state/bramblejack-board" "$cache/bramblejack-board"
chown "$uid:$uid" "$state/bramblejack-board" "$cache/bramblejack-board"
cmd=()
read -ra words <<<"$exec_start"
for w in "${words[@]}"; do
    w=${w//%S/$state}
    w=${w//%C/$cache}
    [[ $w != *%* ]] || fail "ExecStart has a specifier this test does not expand: $w"
    if [[ $w =~ ^\$\{([A-Za-z_0-9]+)\}$ ]]; then
        cmd+=("${conf[${BASH_REMATCH[1]}]?ExecStart names ${BASH_REMATCH[1]}, which $config does not set}")
    elif [[ $w =~ ^\$([A-Za-z_0-9]+)$ ]]; then
        # shellcheck disable=SC2206
        cmd+=(${conf[${BASH_REMATCH[1]}]?ExecStart names ${BASH_REMATCH[1]}, which $config does not set})
    else
        [[ $w != *\$* ]] || fail "ExecStart has a variable inside a word: $w"
        cmd+=("$w")
    fi
done
[ "${cmd[0]}" = "$board" ] || fail "ExecStart runs ${cmd[0]}, not $board"
echo "-- ${cmd[*]}"

# A record of a game that ends, made by the installed game, and the score
# that game saw.
{
    echo "300 tap Enter"
    for t in $(seq 450 12 2400); do echo "$t tap Space"; done
    printf '%s\n' "2900 tap M" "2910 tap O" "2930 tap Enter"
} >"$work/input.txt"
mkdir -p "$work/xdg" "$work/played"
(cd "$work/played" && XDG_DATA_HOME=$work/xdg "$game" --headless --frames 3000 --input "$work/input.txt" \
    --record "$work/record.txt" --log "$work/events.log" >"$work/game.txt" 2>&1) ||
    fail "the installed game: $(cat "$work/game.txt")"
score=$(sed -n 's/.*"event":"game_end","score":\([0-9]*\).*/\1/p' "$work/events.log" | head -n 1)
[ -n "$score" ] && [ "$score" -gt 0 ] || fail "the recorded game scored nothing: $(cat "$work/events.log")"

# The service's view of the machine, as far as a root shell can make it
# without systemd: a mount and process namespace of its own, where the
# system is read-only (ProtectSystem=strict) but for its state and cache
# folders (and the trace), the home folders are empty (ProtectHome=yes), and
# /proc shows its own processes alone. The mounts holding the system's
# folders are remounted, no others.
shut_in='set -euo pipefail
writable=("$1" "$2" "$3")
shift 3
for d in "${writable[@]}"; do mount --bind "$d" "$d"; done
for p in / /usr /etc /var /tmp /opt /srv; do
    [ -e "$p" ] && findmnt -n -o TARGET --target "$p"
done | sort -u | while read -r m; do mount -o remount,bind,ro "$m"; done
for h in /home /root /run/user; do
    if [ -d "$h" ]; then mount -t tmpfs -o ro,mode=0755 tmpfs "$h"; fi
done
exec "$@"'
# In there, the service's user, no capabilities to keep or gain, its umask
# and an environment of the unit's own; traced, to see which calls it makes.
trace=$work/trace/calls
mkdir -p "$work/trace"
chown "$uid:$uid" "$work/trace"
(cd / && umask 0077 && exec unshare --mount --pid --fork --mount-proc --propagation private \
    bash -c "$shut_in" shut_in "$state/bramblejack-board" "$cache/bramblejack-board" "$work/trace" \
    setpriv --reuid="$uid" --regid="$uid" --clear-groups --no-new-privs --inh-caps=-all --bounding-set=-all \
    env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/ \
    STATE_DIRECTORY="$state/bramblejack-board" CACHE_DIRECTORY="$cache/bramblejack-board" "${service_env[@]}" \
    strace -f -qq -o "$trace" "${cmd[@]}" >"$work/board.out" 2>"$work/board.err") &
tracer=$!
url=
for _ in $(seq 1 200); do
    url=$(sed -n 's|^bramblejack-board: \(http://127\.0\.0\.1:[0-9]*/\) .*|\1|p' "$work/board.out")
    [ -n "$url" ] && break
    kill -0 "$tracer" 2>/dev/null || fail "the board stopped: $(cat "$work/board.out" "$work/board.err")"
    sleep 0.1
done
[ -n "$url" ] || fail "the board did not start in 20 s: $(cat "$work/board.out" "$work/board.err")"
grep -q "$state/bramblejack-board/board.db" "$work/board.out" || fail "not the state folder's database: $(cat "$work/board.out")"

echo "-- GET ${url}index.html and the page's other files, ${url}api/top"
# Each as installed, asked for with no Accept-Encoding; a file the site
# keeps compressed beside another is not a page of its own.
site=/usr/share/bramblejack-board/site
served=0
while IFS= read -r -d '' f; do
    name=${f#"$site"/}
    case $name in *.gz | *.br) continue ;; esac
    code=$(curl -s -o "$work/got" -w '%{http_code}' "$url$name")
    [ "$code" = 200 ] || fail "GET /$name: $code"
    cmp -s "$work/got" "$f" || fail "GET /$name is not the installed $f"
    served=$((served + 1))
done < <(find "$site" -type f -print0)
[ "$served" -gt 1 ] || fail "the installed site has $served files"
# The copies came through the package whole and dated, so a browser that
# takes brotli gets the game that way, and it is the same game.
[ -f "$site/index.wasm.br" ] || fail "the installed site has no index.wasm.br"
enc=$(curl -s -o "$work/wasm.br" -D - -H 'Accept-Encoding: br, gzip' "${url}index.wasm" |
    sed -n 's/^[Cc]ontent-[Ee]ncoding: *\([a-z]*\).*/\1/p')
[ "$enc" = br ] || fail "GET /index.wasm with Accept-Encoding br: Content-Encoding '$enc'"
brotli -d -c "$work/wasm.br" | cmp -s - "$site/index.wasm" || fail "the brotli index.wasm is not the installed one"
code=$(curl -s -o "$work/top0.json" -w '%{http_code}' "${url}api/top")
[ "$code" = 200 ] && [ "$(tr -d ' \n' <"$work/top0.json")" = "[]" ] || fail "GET /api/top on a new board: $code $(cat "$work/top0.json")"

echo "-- POST ${url}api/games?name=moss"
code=$(curl -s -o "$work/post.json" -w '%{http_code}' -H 'Content-Type: text/plain' \
    --data-binary @"$work/record.txt" "${url}api/games?name=moss")
[ "$code" = 201 ] || fail "POST the record: $code $(cat "$work/post.json")"
grep -q "\"score\":${score}[,}]" "$work/post.json" || fail "the board's score is not the game's $score: $(cat "$work/post.json")"
code=$(curl -s -o "$work/top1.json" -w '%{http_code}' "${url}api/top")
[ "$code" = 200 ] && grep -q "\"name\":\"moss\"" "$work/top1.json" && grep -q "\"score\":${score}[,}]" "$work/top1.json" ||
    fail "GET /api/top after the POST: $code $(cat "$work/top1.json")"

# SIGTERM, as systemctl stop sends it, to the board: unshare's child is
# the tracer, and its child the board.
pid=$(pgrep -P "$tracer" -x strace || true)
pid=${pid:+$(pgrep -P "$pid" -x bramblejack-boa || true)}
[ -n "$pid" ] || fail "the board's process is not under its tracer"
kill -TERM "$pid"
status=0
wait "$tracer" || status=$?
tracer=
[ "$status" -eq 0 ] || fail "the board exited $status on SIGTERM: $(cat "$work/board.err")"
[ "$(stat -c %u "$state/bramblejack-board/board.db")" = "$uid" ] || fail "no database of the service's user in its state folder"

echo "-- its system calls against the unit's SystemCallFilter="
# What the filter lets through: its first line's calls and groups, less those
# of the lines with ~ after it.
calls_in() {  # GROUP|CALL...: the calls, groups expanded
    local x
    for x in "$@"; do
        case $x in
            @*) systemd-analyze syscall-filter --no-pager "$x" 2>/dev/null | tail -n +2 | grep -v '^ *#' |
                    tr -s ' ' '\n' | grep -v '^$' | while read -r y; do calls_in "$y"; done ;;
            *) echo "$x" ;;
        esac
    done
}
mapfile -t filters < <(sed -n 's/^SystemCallFilter=//p' "$unit")
[ "${#filters[@]}" -gt 0 ] && [[ ${filters[0]} != "~"* ]] || fail "the unit's SystemCallFilter= is not a list of calls allowed"
allow=()
deny=()
for f in "${filters[@]}"; do
    # shellcheck disable=SC2206
    if [[ $f == "~"* ]]; then deny+=(${f#\~}); else allow+=($f); fi
done
calls_in "${allow[@]}" | sort -u >"$work/allowed.txt"
calls_in "${deny[@]}" | sort -u >"$work/denied.txt"
comm -23 "$work/allowed.txt" "$work/denied.txt" >"$work/let.txt"
grep -qx openat "$work/let.txt" && ! grep -qx setuid "$work/let.txt" || fail "the filter's calls were not read: $(wc -l <"$work/let.txt")"
# The board's calls from its own execve on, and its children's (the games).
sed -n '\|execve("/usr/sbin/bramblejack-board"|,$p' "$trace" | sed -n 's/^[0-9]* *\([a-z_0-9]*\)(.*/\1/p' |
    sort -u >"$work/made.txt"
grep -qx landlock_restrict_self "$work/made.txt" && grep -qx seccomp "$work/made.txt" ||
    fail "the trace has no game shut in: $(tr '\n' ' ' <"$work/made.txt")"
outside=$(comm -23 "$work/made.txt" "$work/let.txt" | tr '\n' ' ')
[ -z "$outside" ] || fail "the board made calls the unit's filter refuses: $outside"

echo "-- apt-get remove --purge bramblejack-board bramblejack"
# What systemd would have left of a service that ran: the database and the
# scratch folder under private/, and the links the unit's paths are.
made_dirs=1
mkdir -p /var/lib/private/bramblejack-board /var/cache/private/bramblejack-board/board-1
cp "$state/bramblejack-board/board.db" /var/lib/private/bramblejack-board/
ln -s private/bramblejack-board /var/lib/bramblejack-board
ln -s private/bramblejack-board /var/cache/bramblejack-board
env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq bramblejack-board bramblejack \
    >"$work/remove.log" 2>&1 || fail "apt-get remove: $(cat "$work/remove.log")"
for p in bramblejack bramblejack-board; do
    ! known "$p" || fail "dpkg still knows $p after the purge"
done
for f in "$board" "$game" "$unit" "$config" "$wants" /usr/share/bramblejack-board "${service_dirs[@]}"; do
    [ ! -e "$f" ] && [ ! -L "$f" ] || fail "$f is still there after the purge"
done
echo "board package test passed"
