#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the pictures in docs/screenshots from the demo, offscreen. Uses its
# own throw-away settings, so the demo's meter list starts fresh.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/build.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# A 1920x1080 screen: the offscreen platform's own is 800x600, smaller than
# the window, which would then open with scroll bars.
cat > "$scratch/screen.json" <<'JSON'
{ "screens": [ { "name": "screen", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96 } ] }
JSON
QT_QPA_PLATFORM="offscreen:configfile=$scratch/screen.json" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
  "$top/build/zarvik-reader" --demo --screenshots "$top/docs/screenshots"
ls -l "$top/docs/screenshots"
