#!/usr/bin/env bash
# The Windows game's headless speed under Wine beside the native game's, on
# the same runs in the same session, taken in turn so that a busy machine
# slows both alike: the attract demos, and a debug game in god mode through
# every round with the sound card's sound written to a WAV file. Each run
# three times; the best of each, and their ratio. Wine's own start (the
# game asked for --version) is timed apart.
#   tools/windows/measure.sh [NATIVE_BUILD_DIR [WINDOWS_BUILD_DIR]]
#     (default build and build-windows; the Windows game is built there)
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
native=$(realpath "${1:-$src/build}")
win=${2:-$src/build-windows}
. "$src/tests/windows/windows_build.sh"
windows_need bc
windows_build bramblejack data >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keys=$work/keys.txt
{
    echo "40 tap 5"
    for t in $(seq 60 20 30000); do echo "$t tap Space"; done
    for t in $(seq 4000 4000 30000); do echo "$((t + 10)) tap Z"; done
} | sort -n -k1,1 >"$keys"

# best_of LABEL COMMAND...: the least wall time of three runs, in seconds.
seconds() {
    local start end
    start=$(date +%s.%N)
    (cd "$work" && "$@" >/dev/null 2>&1)
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
least() { printf '%s\n' "$@" | sort -g | head -n 1; }

echo "$(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$wine" "$win/bramblejack.exe" --version >/dev/null 2>&1  # Wine's first start in this folder
w=()
for _ in 1 2 3; do w+=("$(seconds "$wine" "$win/bramblejack.exe" --version)"); done
echo "Wine's start (--version): $(least "${w[@]}") s"

# compare LABEL ARGS...
compare() {
    local label=$1 n=() x=() i
    shift
    for i in 1 2 3; do
        n+=("$(seconds "$native/bramblejack" --data "$native/data.mbx" "$@")")
        x+=("$(seconds "$wine" "$win/bramblejack.exe" --data "$win/data.mbx" "$@")")
    done
    local bn bx
    bn=$(least "${n[@]}")
    bx=$(least "${x[@]}")
    echo "$label: native $bn s, Windows under Wine $bx s, ratio $(echo "scale=2; $bx / $bn" | bc)"
}
compare "attract, 15000 ticks" --headless --frames 15000 --log run.log
compare "god-mode game, 30000 ticks, WAV" -walnut --headless --input "$keys" --frames 30000 --wav run.wav
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
