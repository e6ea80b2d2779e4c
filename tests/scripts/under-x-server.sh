#!/usr/bin/env bash
# Runs a window or sound test program for CTest under a real X server
# (scripts/with-two-monitors.sh), one case at a time as CTest asks for it:
#
#   tests/scripts/under-x-server.sh one|two|by-name PROGRAM [GTEST ARGS...]
#
# one and two are the monitors every case gets; by-name gives one monitor to a case whose
# name says OneMonitor and two to the others. Listing the cases needs no server.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=$1
shift

for arg in "$@"; do
    if [ "$arg" = "--gtest_list_tests" ]; then
        exec "$@"
    fi
done

monitors=()
case $mode in
    one) monitors=(--one-monitor) ;;
    two) ;;
    by-name)
        for arg in "$@"; do
            case $arg in
                --gtest_filter=*OneMonitor*) monitors=(--one-monitor) ;;
            esac
        done
        ;;
    *) echo "usage: $0 one|two|by-name PROGRAM [ARGS...]" >&2; exit 2 ;;
esac
exec "$here/../../scripts/with-two-monitors.sh" "${monitors[@]}" "$@"
