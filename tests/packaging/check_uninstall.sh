#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An install into a scratch prefix, then the README's uninstall (every file of
# install_manifest.txt removed): no file may be left behind, and the unit
# made at install time names the program of that prefix.
# Arguments: the build folder.
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
manifest="$build/install_manifest.txt"
# A real install's manifest is what its uninstall needs: keep it.
if [ -e "$manifest" ]; then cp -p "$manifest" "$scratch/kept_manifest"; fi
restore() {
  if [ -e "$scratch/kept_manifest" ]; then cp -p "$scratch/kept_manifest" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$scratch"
}
trap restore EXIT

prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
unit="$prefix/lib/systemd/system/zarvik-logger.service"
grep -qxF "$unit" "$manifest" || { echo "the install manifest lacks the unit $unit"; fail=1; }
grep -q "^ExecStart=$prefix/bin/zarvik-logger " "$unit" || { echo "the unit does not start $prefix/bin/zarvik-logger:"; grep '^ExecStart' "$unit"; fail=1; }

xargs -d '\n' rm -f < "$manifest"
left="$(find "$prefix" -not -type d)"
if [ -n "$left" ]; then
  echo "left behind by the uninstall:"; echo "$left"; fail=1
fi
exit $fail
