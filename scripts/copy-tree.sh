#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copies the source tree to a folder, for a package build that must not write
# into the work tree: what git knows of, as it is now (changes not yet
# committed too), or everything but the build folders outside a git checkout.
# Arguments: the folder to copy to (made; it must not be inside the tree's
# own files).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
destination="$1"
mkdir -p "$destination"
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Deleted but not yet committed files are listed by git and skipped here.
  (cd "$top" && git ls-files -z --cached --others --exclude-standard \
     | while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done \
     | tar --null -T - -cf -) | tar -xf - -C "$destination"
else
  tar -C "$top" --exclude='./build*' --exclude=./dist --exclude=./fuzz-findings -cf - . | tar -xf - -C "$destination"
fi
