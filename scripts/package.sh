#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages from debian/ (dpkg-buildpackage -b) into dist/:
# zarvik-reader, zarvik-logger and their -dbgsym packages. The build runs on a
# copy of the tree in build-package/, so that the work tree stays clean and
# dpkg-buildpackage's files land beside the copy, not beside the tree.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" packaging

build="$top/build-package"
version="$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)"
source="$build/zarvik-reader-${version%-*}"
rm -rf "$build"
"$top/scripts/copy-tree.sh" "$source"

werror=OFF
if [ "${ZARVIK_WERROR:-}" = ON ] || [ "${CI:-}" = true ]; then
  werror=ON
fi
# JOBS: how many cores to build with (all of them by default).
(cd "$source" && ZARVIK_WERROR="$werror" dpkg-buildpackage -us -uc -b -j"${JOBS:-$(nproc)}" >"$build/build.log" 2>&1) \
  || { tail -50 "$build/build.log"; echo "package: dpkg-buildpackage failed (all of it: $build/build.log)" >&2; exit 1; }

mkdir -p "$top/dist"
rm -f "$top"/dist/zarvik-reader_*.deb "$top"/dist/zarvik-logger_*.deb "$top"/dist/zarvik-*-dbgsym_*.deb
mv "$build"/*.deb "$top/dist/"
ls -1 "$top"/dist/zarvik-*.deb
