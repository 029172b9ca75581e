#!/usr/bin/env bash
# Configures and builds into build/ (the program ends up as build/zarvik-reader).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# JOBS: how many cores to build with (all of them by default).
cmake --build "$top/build" -j "${JOBS:-$(nproc)}"
