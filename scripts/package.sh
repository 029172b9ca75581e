#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages zarvik-reader and zarvik-logger into dist/: a
# release build for /usr in build-package/ (no tests), packed by CPack.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" packaging
build="$top/build-package"
werror=OFF
if [ "${ZARVIK_WERROR:-}" = ON ] || [ "${CI:-}" = true ]; then
  werror=ON
fi
# Debian's hardening flags (CMake reads no CPPFLAGS: they join the compiler's).
cxxflags="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)"
cppflags="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)"
ldflags="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags $cppflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DZARVIK_SYSTEMD_UNIT_DIR=/lib/systemd/system -DZARVIK_BUILD_TESTS=OFF -DZARVIK_WERROR="$werror" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
rm -rf "$build/cpack"
(cd "$build" && cpack -G DEB -B "$build/cpack" >/dev/null)
mkdir -p "$top/dist"
rm -f "$top"/dist/zarvik-reader_*.deb "$top"/dist/zarvik-logger_*.deb
mv "$build"/cpack/*.deb "$top/dist/"
ls -1 "$top"/dist/*.deb
