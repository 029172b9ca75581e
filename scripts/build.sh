#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds into build/ (the program ends up as build/zarvik-reader).
# Warnings are errors when ZARVIK_WERROR=ON or CI=true. ZARVIK_BUILD_TESTS=OFF
# builds the programs alone (no tests, fuzz targets or benchmarks).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
werror=OFF
if [ "${ZARVIK_WERROR:-}" = ON ] || [ "${CI:-}" = true ]; then
  werror=ON
fi
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVIK_WERROR="$werror" \
  -DZARVIK_BUILD_TESTS="${ZARVIK_BUILD_TESTS:-ON}" >/dev/null
# JOBS: how many cores to build with (all of them by default).
cmake --build "$top/build" -j "${JOBS:-$(nproc)}"
