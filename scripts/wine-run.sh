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
# Qt's offscreen platform on Windows knows no system fonts: it is given the
# DejaVu Sans that fontconfig gives the Linux tests, so that text measures the same.
fonts="$cache/offscreen-fonts"
# Tests start side by side on a fresh cache: a link another one made first is no failure.
if [ ! -e "$fonts/DejaVuSansMono.ttf" ]; then
  mkdir -p "$fonts"
  for font in DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSansMono.ttf; do
    ln -s "/usr/share/fonts/truetype/dejavu/$font" "$fonts/$font" 2>/dev/null || [ -e "$fonts/$font" ]
  done
fi
export QT_QPA_FONTDIR="Z:$fonts"
# Wine keeps the Unix QT_* variables (the host's Qt settings) from Windows
# programs and hands WINEQT_* on as QT_*: ctest's QT_QPA_PLATFORM=offscreen
# and the rest go that way.
while IFS='=' read -r name _; do
  [[ "$name" == QT_* ]] && export "WINE$name=${!name}"
done < <(env)
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEPREFIX="${WINEPREFIX:-$cache/wine-prefix}"
wine=/usr/lib/wine/wine64

# A Qt Test's report reaches no Unix pipe from under Wine (it goes to the
# debugger): the report is written to a file and shown from there.
case "$(basename "$1")" in
  test_*.exe)
    if [[ " $* " != *" -o "* && " $* " != *" -datatags "* && " $* " != *" -functions "* ]]; then
      report="$(mktemp)"
      trap 'rm -f "$report"' EXIT
      status=0
      "$wine" "$@" -o "$report,txt" || status=$?
      cat "$report"
      exit "$status"
    fi
    ;;
esac
exec "$wine" "$@"
