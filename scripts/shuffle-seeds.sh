#!/usr/bin/env bash
# Runs every test program several times in a shuffled order, each time with another seed,
# the way the suite runs it (headless, the real-window programs under a real X server), and
# tells which program failed with which seed. A failing order repeats with
#   build/tests/test_NAME --gtest_shuffle --gtest_random_seed=SEED
#
#   scripts/shuffle-seeds.sh [-b BUILD] [-j JOBS] [-s "SEED ..."] [PROGRAM ...]
#
# PROGRAM is a name such as playback (build/tests/test_playback); all programs when none is
# given. The seeds default to 1 to 10, the jobs to 3. The output of each run is kept in
# BUILD/shuffle-seeds/NAME-SEED.log; the exit code is 1 when any run failed.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=build
jobs=3
seeds="1 2 3 4 5 6 7 8 9 10"
while getopts "b:j:s:" option; do
    case $option in
        b) build=$OPTARG ;;
        j) jobs=$OPTARG ;;
        s) seeds=$OPTARG ;;
        *) sed -n 2,11p "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=$(cd "$build" && pwd)

programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
    for binary in "$build"/tests/test_*; do
        [ -f "$binary" ] && [ -x "$binary" ] && programs+=("${binary##*/test_}")
    done
fi

logs="$build/shuffle-seeds"
mkdir -p "$logs"

# The runs of one program, as its ctest entries run it: a name for the log and the command.
runs_of() {
    local name=$1 binary="$build/tests/test_$1"
    case $name in
        realwindow)
            echo "realwindow $root/scripts/with-two-monitors.sh $binary --gtest_filter=-*OneMonitor*"
            echo "realwindow-onemonitor $root/scripts/with-two-monitors.sh --one-monitor $binary --gtest_filter=*OneMonitor*"
            ;;
        twomonitors) echo "twomonitors $root/scripts/with-two-monitors.sh $binary" ;;
        realoutput) echo "realoutput $root/scripts/with-two-monitors.sh --one-monitor $binary" ;;
        *) echo "$name $binary" ;;
    esac
}

one_run() {
    local label=$1 seed=$2
    shift 2
    local log="$logs/$label-$seed.log"
    env QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy JUKEBOX_TEST_BINARY_DIR="$build" \
        "$@" --gtest_shuffle --gtest_random_seed="$seed" >"$log" 2>&1
    case $? in
        0) echo "PASS $label seed $seed" ;;
        77) echo "SKIP $label seed $seed (no X server: $log)" ;;
        *) echo "FAIL $label seed $seed ($log)" ;;
    esac
}
export -f one_run
export logs build

for name in "${programs[@]}"; do
    runs_of "$name" | while read -r label command; do
        for seed in $seeds; do
            printf '%s\0%s\0%s\0' "$label" "$seed" "$command"
        done
    done
done | xargs -0 -n 3 -P "$jobs" bash -c 'set -f; one_run "$0" "$1" $2' | tee "$logs/summary.txt"

echo "---"
for label in $(awk '{print $2}' "$logs/summary.txt" | sort -u); do
    failed=$(awk -v l="$label" '$1 == "FAIL" && $2 == l {printf " %s", $4}' "$logs/summary.txt")
    passed=$(awk -v l="$label" '$1 == "PASS" && $2 == l' "$logs/summary.txt" | wc -l)
    skipped=$(awk -v l="$label" '$1 == "SKIP" && $2 == l' "$logs/summary.txt" | wc -l)
    note=""
    [ "$skipped" -gt 0 ] && note=", $skipped skipped"
    echo "$label: $passed passed${failed:+, failed with seeds$failed}$note"
done
! grep -q '^FAIL' "$logs/summary.txt"
