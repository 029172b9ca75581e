#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the tests with the address and
# undefined-behaviour sanitizers (the sanitize preset, into build-sanitize/)
# and runs every test there, the fuzz corpus replays included. Any finding
# fails its test.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
cd "$top"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "${JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
ctest --preset sanitize -j "${JOBS:-$(nproc)}"
