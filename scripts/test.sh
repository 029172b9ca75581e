#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing (the test servers neither enabled nor running),
# builds the programs and the tests, and runs every test.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" test
ZARVIK_BUILD_TESTS=ON "$top/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
# JOBS: how many cores to build and test with (all of them by default).
ctest --test-dir "$top/build" --output-on-failure -j "${JOBS:-$(nproc)}"
