#!/usr/bin/env bash
# Runs a command under a real X server that has two monitors side by side: a 1920x1080
# one at 0,0 and a 1280x1024 one at 1920,0 (RandR monitors on one dummy output).
#
#   scripts/with-two-monitors.sh [--one-monitor] COMMAND [ARGS...]
#
# The command runs with DISPLAY set and QT_QPA_PLATFORM=xcb; its exit code is the
# script's. The server is stopped afterwards. Where no X server can be started (the
# packages are missing, or Xorg refuses to run here) the script says so and exits 77,
# the code CTest is told means "skipped".
set -uo pipefail

monitors=2
if [ "${1:-}" = "--one-monitor" ]; then
    monitors=1
    shift
fi
if [ $# -eq 0 ]; then
    echo "usage: $0 [--one-monitor] COMMAND [ARGS...]" >&2
    exit 2
fi

skip() {
    echo "SKIPPED: no X server with two monitors: $*"
    exit 77
}

XORG=$(command -v Xorg || true)
[ -x /usr/lib/xorg/Xorg ] && XORG=/usr/lib/xorg/Xorg
command -v xrandr >/dev/null || skip "xrandr is missing (package x11-xserver-utils)"
[ -n "$XORG" ] || skip "Xorg is missing (package xserver-xorg-core)"
[ -f /usr/lib/xorg/modules/drivers/dummy_drv.so ] || skip "the dummy video driver is missing (package xserver-xorg-video-dummy)"

work=$(mktemp -d /tmp/two-monitors.XXXXXX)
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

cat > "$work/xorg.conf" <<'CONF'
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 3200 1080
    EndSubSection
EndSection
CONF

# The server takes the first display number nobody uses and tells it through a pipe, so
# that several runs started at once on one machine never reach for the same number.
mkfifo "$work/displayfd"
"$XORG" -displayfd 3 -config "$work/xorg.conf" -noreset -nolisten tcp \
    -logfile "$work/xorg.log" 3>"$work/displayfd" >"$work/xorg.out" 2>&1 &
server_pid=$!

display=""
exec 4<"$work/displayfd"
read -r -t 30 number <&4 && display=":$number"
exec 4<&-

ready=0
if [ -n "$display" ]; then
    for _ in $(seq 1 100); do
        if ! kill -0 "$server_pid" 2>/dev/null; then
            break
        fi
        if xrandr -display "$display" >/dev/null 2>&1; then
            ready=1
            break
        fi
        sleep 0.1
    done
fi
if [ "$ready" -ne 1 ]; then
    tail -5 "$work/xorg.log" 2>/dev/null
    skip "Xorg did not start${display:+ on $display}"
fi

export DISPLAY="$display"
xrandr --newmode "3200x1080" 285.00 3200 3264 3584 3968 1080 1081 1084 1117 &&
    xrandr --addmode DUMMY0 3200x1080 &&
    xrandr --output DUMMY0 --mode 3200x1080 || { echo "FAILED: could not set the 3200x1080 mode"; exit 1; }
if [ "$monitors" -eq 2 ]; then
    xrandr --setmonitor LEFT 1920/508x1080/286+0+0 DUMMY0 &&
        xrandr --setmonitor RIGHT 1280/338x1024/270+1920+0 none ||
        { echo "FAILED: could not set up the two monitors"; exit 1; }
fi

export QT_QPA_PLATFORM=xcb
"$@"
