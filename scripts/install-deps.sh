#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the jukebox needs.
# This is the one place that lists packages. On a warm machine it installs nothing.
set -euo pipefail

PACKAGES=(
    # toolchain
    build-essential cmake ninja-build ccache pkg-config git
    # the layout check of the C++ files (scripts/check-format.sh)
    clang-format
    # UI toolkit and coroutines
    qt6-base-dev qt6-base-dev-tools libgl-dev qcoro-qt6-dev
    # media player, audio engine layer and tag sources
    libmpv-dev libsdl2-dev
    # the system output volume (PulseAudio client API; PipeWire serves it too)
    libpulse-dev
    libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
    libsoundtouch-dev libkissfft-dev libtag1-dev libid3tag0-dev
    # database and archives
    libsqlite3-dev libsqlitecpp-dev libzip-dev zlib1g-dev
    # packs the skins archive with fixed time stamps (a build that repeats hits the cache)
    zip
    # the fonts the skins use (bundled into the skins archive with their licences)
    fonts-dseg fonts-dotgothic16 fonts-croscore fonts-material-design-icons-iconfont
    # tests and media fixtures
    libgtest-dev libgmock-dev ffmpeg sox
    # the program's own fonts, made at build time under family names of the program's own
    # (tools/programfonts): Roboto for its texts, Cousine for the rain saver's glyphs, Symbola
    # for symbols (Coptic, mathematical operators, emoji), the halfwidth forms cut out of the
    # CJK fonts; each package keeps its licence in /usr/share/doc
    fonts-roboto-unhinted fonts-symbola fonts-noto-cjk fonttools
    # benchmarks; the real program's are measured against mpv, on a private PulseAudio server
    libbenchmark-dev mpv pulseaudio pulseaudio-utils
    # a real X server with two monitors for the window tests (scripts/with-two-monitors.sh)
    xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
    # the real program's window on that server: xwininfo and xprop, xcb for the close request,
    # and the pointer image the server shows (XFixes)
    x11-utils libxcb1-dev libxfixes-dev
    # real key presses into that window (the key and screen-saver tests)
    xdotool
    # a private sound server with a null sink, recorded (the real-output test)
    pulseaudio pulseaudio-utils
    # reading the screen back: is a text on it what a person would read there
    tesseract-ocr tesseract-ocr-eng
    # the platform's own screen saver for the saver choice "windows" (xdg-screensaver)
    xdg-utils
    # fuzzing (clang with libFuzzer and the sanitizer runtimes)
    clang-14 libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
