#!/usr/bin/env bash
# The tests that watch the clock (the window, web, board and Wine tests) on
# a busy machine: stress-ng holds two cores while the tests run on the same
# two, as on a CI machine of two cores with something heavy beside it. Each
# build folder is run RUNS times; every run is reported, and the script
# fails when any run does. On a machine of more than two cores, everything
# of the busy run is pinned to two of them (BUSY_CORES, by default the last
# two this shell may use), so the rest of the machine stays free.
#
#   tools/busy.sh [-n RUNS] [-l MINUTES] [BUILD_DIR...]
#
# RUNS is 3 by default, the build folders build and build-asan (configured
# and built as ./check does, before the load starts). MINUTES (default 240)
# bounds the whole run: stress-ng and the tests stop by then whatever
# happens. BUSY_TESTS, a ctest regular expression, chooses other tests;
# BUSY_CORES the cores (as taskset -c takes them); BUSY_BUILD_JOBS the
# build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup.sh

runs=3
minutes=240
while getopts n:l: opt; do
    case $opt in
        n) runs=$OPTARG ;;
        l) minutes=$OPTARG ;;
        *) echo "usage: tools/busy.sh [-n RUNS] [-l MINUTES] [BUILD_DIR...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ "$runs" -ge 1 ] && [ "$minutes" -ge 1 ] || { echo "RUNS and MINUTES are whole numbers from 1" >&2; exit 2; }
dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=(build build-asan)
tests=${BUSY_TESTS:-'^(window_|web_|windows_|Board|HttpLayer)'}

install_missing $BUILD_PACKAGES $CHECK_PACKAGES $BOARD_PACKAGES
for dir in "${dirs[@]}"; do
    case $dir in
        *asan*) configure "$dir" -DBRAMBLEJACK_SANITIZE=ON -DBRAMBLEJACK_BENCH=OFF ;;
        *) configure "$dir" ;;
    esac
    cmake --build "$dir" -j"${BUSY_BUILD_JOBS:-$JOBS}"
done

# The two cores: this shell's own when it has two or fewer.
allowed=$(taskset -pc $$ | sed 's/.*: //')
cpus=()
for range in ${allowed//,/ }; do
    if [[ $range == *-* ]]; then
        for ((c = ${range%-*}; c <= ${range#*-}; c++)); do cpus+=("$c"); done
    else
        cpus+=("$range")
    fi
done
if [ -n "${BUSY_CORES:-}" ]; then
    cores=$BUSY_CORES
elif [ ${#cpus[@]} -gt 2 ]; then
    cores="${cpus[-2]},${cpus[-1]}"
else
    cores=$(IFS=,; echo "${cpus[*]}")
fi
pin=(taskset -c "$cores")
echo "== busy: ${runs} run(s) of '$tests' in ${dirs[*]}, on cores $cores held by stress-ng, within $minutes min"

deadline=$((SECONDS + minutes * 60))
stress_pid=
tests_pid=
stop_stress() {
    # timeout runs the tests in a process group of their own, its pid: all
    # of it goes, the games and X servers of a test cut short too.
    if [ -n "$tests_pid" ]; then
        kill -TERM -- "-$tests_pid" 2>/dev/null || true
        sleep 2
        kill -KILL -- "-$tests_pid" 2>/dev/null || true
        wait "$tests_pid" 2>/dev/null || true
        tests_pid=
    fi
    if [ -n "$stress_pid" ]; then
        kill "$stress_pid" 2>/dev/null || true
        wait "$stress_pid" 2>/dev/null || true
        stress_pid=
    fi
}
trap stop_stress EXIT
trap 'exit 130' INT TERM
# One hog for each core, for as long as the whole run may last.
"${pin[@]}" stress-ng --cpu 2 --timeout "$((minutes * 60))s" --quiet &
stress_pid=$!

results=()
failed=0
for run in $(seq "$runs"); do
    for dir in "${dirs[@]}"; do
        left=$((deadline - SECONDS))
        if [ "$left" -le 0 ]; then
            results+=("run $run $dir: not run, out of time")
            failed=1
            continue
        fi
        kill -0 "$stress_pid" 2>/dev/null || { echo "stress-ng has stopped" >&2; exit 1; }
        echo "== busy run $run of $runs: $dir"
        log=$dir/busy-$run.log
        start=$SECONDS
        # In the background, so that a signal to this script stops it at once.
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
            timeout --kill-after=30 "$left" "${pin[@]}" \
            ctest --test-dir "$dir" -R "$tests" -j2 --output-on-failure >"$log" 2>&1 &
        tests_pid=$!
        set +e
        wait "$tests_pid"
        status=$?
        set -e
        tests_pid=
        summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary (status $status)")
        results+=("run $run $dir: $([ "$status" = 0 ] && echo passed || echo FAILED), $summary, $((SECONDS - start)) s")
        echo "${results[-1]}"
        if [ "$status" != 0 ]; then
            failed=1
            grep -E '^\s*[0-9]+ - |\*\*\*' "$log" | sed 's/^/    /' || true
        fi
    done
done
stop_stress

echo "== busy: the results (logs in each build folder's busy-RUN.log)"
printf '%s\n' "${results[@]}"
exit "$failed"
