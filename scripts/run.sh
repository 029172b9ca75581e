#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and running the window needs, builds the programs
# (not the tests: scripts/test.sh builds those), and starts the window with
# its simulated meters (demo mode). Extra arguments go to the program.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" run
ZARVIK_BUILD_TESTS=OFF "$top/scripts/build.sh"
exec "$top/build/zarvik-reader" --demo "$@"
