#!/usr/bin/env bash
# Makes the pictures in docs/screenshots from the demo, offscreen. Uses its
# own throw-away settings, so the demo's meter list starts fresh.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/build.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
  "$top/build/zarvik-reader" --demo --screenshots "$top/docs/screenshots"
ls -l "$top/docs/screenshots"
