#!/usr/bin/env bash
# The figures in docs/performance.md, in one run: every benchmark (the
# shared top ten's board among them), the game headless at full speed, the
# game in a window (under Xvfb) at 70 Hz on both presenter paths beside our
# limit probe, the time from start to the title menu, and peak memory; and,
# when the browser page is built (./web --build-only), its download and its
# pace in headless Chromium.
#   tools/measure.sh [BUILD_DIR [SITE_DIR]]    (default build and build-web/site)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
site=${2:-build-web/site}
game="$build/bramblejack"
work=$(mktemp -d)
xvfb_pid=
wm_pid=
server_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

echo "== machine"
echo "$(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== benchmarks (mean of three repetitions)"
for b in "$build"/bench/bench_*; do
    [ -x "$b" ] || continue
    [ "${b##*/}" = bench_board ] && continue  # below: its figures are its own percentiles
    "$b" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null |
        grep '_mean'
done

if [ -x "$build/bench/bench_board" ]; then
    echo "== the shared top ten's board"
    # Records of two minutes of play and more, made at start; each sent to
    # bramblejack-board (one worker, SQLite) and played by the game alone in
    # turn, 120 times: medians, 99th percentile, the ratio, records a second.
    "$build/bench/bench_board" 2>&1 | grep -E '^(bench_board:|BM_)'
fi

# A debug game in god mode: a shot every 20 ticks, and Z every 4000 ticks
# to win the room, so the run goes through every round and the boss with
# their sounds, the way a long game does.
keys="$work/keys.txt"
{
    echo "40 tap 5"
    for t in $(seq 60 20 100000); do echo "$t tap Space"; done
    for t in $(seq 4000 4000 100000); do echo "$((t + 10)) tap Z"; done
} | sort -n -k1,1 >"$keys"

# time_run LABEL ARGS...: wall and CPU seconds, and the largest resident set.
time_run() {
    local label=$1
    shift
    (cd "$work" && /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$game" "$@" >/dev/null 2>&1)
    read -r wall user sys rss <"$work/time.txt"
    echo "$label: wall $wall s, cpu $(echo "$user + $sys" | bc) s, peak resident $rss KB"
}

echo "== headless at full speed"
# With the card, nobody hears a headless game: its FM chips make no samples
# unless --wav asks for them. The event log must not care.
ticks=13000
for sound in "" "--wav $work/run.wav" --pc-speaker; do
    case $sound in
        "") what="with the sound card" ;;
        --wav*) what="with the sound card, heard (--wav)" ;;
        *) what="with $sound" ;;
    esac
    # shellcheck disable=SC2086
    time_run "headless, $ticks ticks of the game $what" -walnut --headless \
        --seed 1 --input "$keys" --log "$work/run.log" --frames $ticks $sound
    read -r wall _ <"$work/time.txt"
    echo "  $(echo "$ticks / $wall" | bc) ticks a second; rooms started: $(grep -c '"start_room"' "$work/run.log")," \
        "boss hits: $(grep -c '"boss_hit"' "$work/run.log")"
    if [ -z "$sound" ]; then
        mv "$work/run.log" "$work/card.log"
    elif [ "${sound%% *}" = --wav ]; then
        cmp -s "$work/card.log" "$work/run.log" && echo "  the same event log as unheard" ||
            echo "  EVENT LOG DIFFERS from the unheard run"
        rm -f "$work/run.wav"
    fi
done
# The title, the demos and their songs, as the game runs with no keys.
for sound in "" "--wav $work/run.wav"; do
    # shellcheck disable=SC2086
    time_run "headless, -walnut --frames 20000 ${sound:+(heard, --wav)}" -walnut --headless \
        --frames 20000 --log "$work/run.log" $sound
    read -r wall _ <"$work/time.txt"
    echo "  $(echo "20000 / $wall" | bc) ticks a second"
    [ -z "$sound" ] && mv "$work/run.log" "$work/card.log"
done
cmp -s "$work/card.log" "$work/run.log" && echo "  the same event log heard and unheard" ||
    echo "  EVENT LOG DIFFERS heard and unheard"
rm -f "$work/run.wav"

echo "== start-up"
# The splash lasts 240 ticks; the title menu is on screen at tick 245.
time_run "headless to the title menu (245 ticks)" --headless --seed 1 --frames 245

echo "== in a window under Xvfb at 70 Hz"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"
export SDL_AUDIODRIVER=dummy
# Fullscreen is the window manager's business; a bare X server has none.
evilwm -fn fixed >/dev/null 2>&1 &
wm_pid=$!
sleep 0.5
time_run "window to the title menu (245 ticks, 3.50 s of them the splash)" --frames 245

# share PROGRAM ARGS...: the whole process's user and system time over its
# wall time, in percent of one core.
share() {
    (cd "$work" && /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$@" >/dev/null 2>&1)
    read -r wall user sys <"$work/time.txt"
    echo "scale=1; 100 * ($user + $sys) / $wall" | bc
}

# Side by side for each size: the limit probe (bench/window_probe.cpp: the
# screen scaled on the CPU into the window surface at 70 Hz, nothing else)
# and the game on both presenter paths, 30 s each: the splash, the title
# and the first seconds of the demo it plays after 1200 ticks. SDL's dummy
# sound driver drops what it gets, so the FM chips make no samples; the
# disk driver (into /dev/null) stands for a player who hears them.
probe="$build/bench/window_probe"
ticks=2100
echo "whole process, share of one core, $ticks ticks ($((ticks / 70)) s); the game's ratio to the probe"
for size in "--scale 1" "--scale 3" "--fullscreen"; do
    limit=$(share "$probe" $size --seconds $((ticks / 70)))
    echo "$size: limit probe $limit%"
    for run in "--renderer cpu" "--renderer gpu" "--renderer cpu, heard"; do
        driver=dummy
        [ "${run#*, }" = heard ] && driver=disk
        # shellcheck disable=SC2086
        used=$(SDL_AUDIODRIVER=$driver SDL_DISKAUDIOFILE=/dev/null share "$game" $size ${run%, heard} \
            --seed 1 --frames $ticks)
        echo "  game, $run: $used%, $(echo "scale=2; $used / $limit" | bc) times the probe"
    done
done
if [ -f "$site/index.html" ]; then
    echo "== the browser page"
    # As a web server sends it: each file compressed on its own.
    total=0
    for f in $(cd "$site" && ls); do
        size=$(gzip -9 -c "$site/$f" | wc -c)
        total=$((total + size))
        echo "$f: $(wc -c <"$site/$f") bytes, $size compressed"
    done
    echo "the download, compressed: $total bytes"
    if command -v chromium >/dev/null; then
        PUPPETEER=$(tools/web/puppeteer.sh)
        export PUPPETEER
        node tools/web/serve.mjs "$site" 0 >"$work/serve.txt" 2>&1 &
        server_pid=$!
        for _ in $(seq 100); do grep -q 'http://' "$work/serve.txt" && break; sleep 0.1; done
        # The splash, the title and the demo, as a player who looks first.
        node tools/web/measure_page.mjs "$(grep -o 'http://[^ ]*' "$work/serve.txt")" 30
    fi
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
