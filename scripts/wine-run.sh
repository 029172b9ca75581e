#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a cross-built Windows program under Wine with the Windows Qt, libmosquitto
# and the MinGW runtime on its DLL path (ctest's emulator for the Windows build).
set -euo pipefail
cache="${ZARVIK_WINDOWS_CACHE:-$HOME/.cache/zarvik-reader}"
runtime="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
pthread="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")"
export WINEPATH="$cache/qt-6.4.2-mingw64/bin;$cache/mosquitto-mingw64/bin;$runtime;$pthread"
export QT_PLUGIN_PATH="$cache/qt-6.4.2-mingw64/plugins"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEPREFIX="${WINEPREFIX:-$cache/wine-prefix}"
exec /usr/lib/wine/wine64 "$@"
