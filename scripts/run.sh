#!/usr/bin/env bash
# Installs what is missing, builds the jukebox and starts it.
# Extra arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build --target jukebox --parallel "$(nproc)"
# Without music in the default's folder a first start plays a small demo library.
bash scripts/demo-library.sh build
# Wayland gives programs no global window position; the monitor handling needs one.
if [ -z "${QT_QPA_PLATFORM:-}" ]; then
    export QT_QPA_PLATFORM=xcb
fi
exec build/jukebox "$@"
