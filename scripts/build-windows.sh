#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the Windows x64 programs and their zip on this Debian machine.
# The Windows Qt (qtbase 6.4.2 from Debian's source package) is built once into
# a cache outside the tree and reused; its first build took 8 minutes with 8
# jobs here (with the packages and libmosquitto, the first run took 9).
#   scripts/build-windows.sh            everything: Qt (once), the programs, the zip
#   scripts/build-windows.sh --qt-only  only the cached Qt and libmosquitto
#   scripts/build-windows.sh --has-qt   true when the cached Qt is there (builds nothing)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${JOBS:-4}"
cache="${ZARVIK_WINDOWS_CACHE:-$HOME/.cache/zarvik-reader}"
qt_version=6.4.2
qt_prefix="$cache/qt-$qt_version-mingw64"
mosquitto_prefix="$cache/mosquitto-mingw64"
build="${ZARVIK_WINDOWS_BUILD:-$top/build-windows}"
triple=x86_64-w64-mingw32

install_packages() {
  local packages=(g++-mingw-w64-x86-64-posix cmake ninja-build dpkg-dev xz-utils
                  librsvg2-bin wine64 fonts-wine fonts-dejavu-core xvfb xauth x11-utils socat
                  qt6-base-dev qt6-tools-dev-tools zip unzip)
  local missing=()
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
      || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# apt-get source needs a deb-src entry for the same Debian the machine uses.
ensure_deb_src() {
  if grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  local as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  local sources=/etc/apt/sources.list.d/debian.sources
  [ -f "$sources" ] || { echo "No deb-src entry and no $sources to copy one from" >&2; exit 1; }
  # The first stanza (the main archive) as deb-src.
  awk 'BEGIN { RS = ""; ORS = "\n" } NR == 1 { sub(/^Types: deb/, "Types: deb-src"); print; exit }' "$sources" \
    | "${as_root[@]}" tee /etc/apt/sources.list.d/zarvik-deb-src.sources >/dev/null
  "${as_root[@]}" apt-get update -qq
}

write_toolchain() {
  local file="$1"
  cat > "$file" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN
}

qt_configure_line() {
  echo "-prefix $qt_prefix -xplatform win32-g++ -device-option CROSS_COMPILE=$triple- -qt-host-path /usr" \
       "-release -nomake examples -nomake tests -no-feature-sql -no-opengl" \
       "-- -DCMAKE_TOOLCHAIN_FILE=$cache/mingw64-toolchain.cmake -DFEATURE_tabletevent=OFF -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake"
}

build_qt() {
  [ -f "$qt_prefix/.complete" ] && return 0
  ensure_deb_src
  local work="$cache/qt-src"
  mkdir -p "$work"
  if ! ls "$work"/qt6-base_${qt_version}*.orig.tar.xz >/dev/null 2>&1; then
    (cd "$work" && apt-get source --download-only qt6-base)
  fi
  rm -rf "$work/qtbase" "$work/build"
  mkdir -p "$work/qtbase" "$work/build"
  tar -xf "$work"/qt6-base_${qt_version}*.orig.tar.xz -C "$work/qtbase" --strip-components=1
  write_toolchain "$cache/mingw64-toolchain.cmake"
  local started=$SECONDS
  # shellcheck disable=SC2046
  (cd "$work/build" && "$work/qtbase/configure" $(qt_configure_line) \
     && cmake --build . --parallel "$jobs" && cmake --install .)
  qt_configure_line > "$qt_prefix/configure-line.txt"
  cp "$work"/qt6-base_${qt_version}*.orig.tar.xz "$qt_prefix/"
  touch "$qt_prefix/.complete"
  echo "Windows Qt built in $(( (SECONDS - started) / 60 )) minutes into $qt_prefix"
}

# libmosquitto without TLS: Debian has no OpenSSL for MinGW.
build_mosquitto() {
  [ -f "$mosquitto_prefix/.complete" ] && return 0
  ensure_deb_src
  local work="$cache/mosquitto-src"
  mkdir -p "$work"
  if ! ls "$work"/mosquitto_*.orig.tar.gz >/dev/null 2>&1; then
    (cd "$work" && apt-get source --download-only mosquitto)
  fi
  rm -rf "$work/src" "$work/build"
  mkdir -p "$work/src"
  tar -xzf "$work"/mosquitto_*.orig.tar.gz -C "$work/src" --strip-components=1
  write_toolchain "$cache/mingw64-toolchain.cmake"
  cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$cache/mingw64-toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$mosquitto_prefix" \
    -DWITH_TLS=OFF -DWITH_TLS_PSK=OFF -DWITH_EC=OFF -DWITH_UNIX_SOCKETS=OFF -DWITH_SOCKS=OFF -DWITH_CJSON=OFF \
    -DWITH_CLIENTS=OFF -DWITH_BROKER=OFF -DWITH_APPS=OFF -DWITH_PLUGINS=OFF -DDOCUMENTATION=OFF \
    -DWITH_THREADING=OFF >/dev/null
  cmake --build "$work/build" --parallel "$jobs"
  cmake --install "$work/build" >/dev/null
  # Its install step leaves out the import library.
  cp "$work/build/lib/libmosquitto.dll.a" "$mosquitto_prefix/lib/"
  cp "$work"/mosquitto_*.orig.tar.gz "$mosquitto_prefix/"
  touch "$mosquitto_prefix/.complete"
}

mingw_runtime_dlls() {
  local dll
  for dll in libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll; do
    $triple-g++-posix -print-file-name="$dll"
  done
}

# pkg-config names libmosquitto by its folder, which the cross build's root
# path hides from find_library: the library is named in full.
configure_programs() {
  PKG_CONFIG_LIBDIR="$mosquitto_prefix/lib/pkgconfig" \
  cmake -S "$top" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_FIND_ROOT_PATH="$qt_prefix;$mosquitto_prefix;/usr/$triple" \
    -Dpkgcfg_lib_MOSQUITTO_mosquitto="$mosquitto_prefix/lib/libmosquitto.dll.a" \
    -DCMAKE_BUILD_TYPE=Release -DZARVIK_MQTT_TLS=OFF -DZARVIK_METRICS=OFF -DZARVIK_WERROR="${ZARVIK_WERROR:-OFF}" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$top/scripts/wine-run.sh" >/dev/null
}

make_zip() {
  local version
  version="$(sed -n 's/^project(zarvik_reader VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")"
  local name="zarvik-reader-$version-windows-x64"
  local stage="$build/dist/$name"
  rm -rf "$stage"
  mkdir -p "$stage/platforms" "$stage/styles" "$stage/licences"
  cp "$build/zarvik-reader.exe" "$build/zarvik-logger.exe" "$stage/"
  local module
  for module in Core Gui Widgets Network; do
    cp "$qt_prefix/bin/Qt6$module.dll" "$stage/"
  done
  cp "$qt_prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
  # zarvik-reader --report draws its PDF without a window.
  cp "$qt_prefix/plugins/platforms/qoffscreen.dll" "$stage/platforms/"
  cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
  cp "$mosquitto_prefix/bin/libmosquitto.dll" "$stage/"
  mingw_runtime_dlls | xargs -I{} cp {} "$stage/"
  # Without their debugging symbols (the MinGW runtime's alone are 20 MB).
  find "$stage" \( -name '*.dll' -o -name '*.exe' \) -exec $triple-strip --strip-unneeded {} +
  cp -r "$top/help" "$stage/help"
  cp "$top/i18n/Hebrew.po" "$stage/"
  cp "$top/packaging/windows/README.txt" "$stage/README.txt"
  cp "$top/LICENSE" "$stage/LICENSE.txt"
  # What the LGPL asks of a program shipping Qt: its licence, the source used and how it was built.
  cp "$cache/qt-src/qtbase/LICENSES/LGPL-3.0-only.txt" "$stage/licences/Qt-LGPL-3.0.txt"
  cp "$cache/qt-src/qtbase/LICENSES/GPL-3.0-only.txt" "$stage/licences/Qt-GPL-3.0.txt"
  cp "$qt_prefix"/qt6-base_*.orig.tar.xz "$stage/licences/"
  { echo "Qt $qt_version (qtbase) from Debian's qt6-base source package, configured with:"
    echo "configure $(cat "$qt_prefix/configure-line.txt")"; } > "$stage/licences/Qt-build.txt"
  cp "$cache/mosquitto-src/src/LICENSE.txt" "$stage/licences/mosquitto-LICENSE.txt"
  cp "$cache/mosquitto-src/src/epl-v20" "$stage/licences/mosquitto-epl-v20.txt"
  cp "$cache/mosquitto-src/src/edl-v10" "$stage/licences/mosquitto-edl-v10.txt"
  # The MinGW runtime: GCC's runtime library exception, winpthreads' MIT/BSD terms.
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/mingw-gcc-runtime-copyright.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$stage/licences/mingw-w64-copyright.txt"
  mkdir -p "$top/dist"
  rm -f "$top/dist/$name.zip"
  (cd "$build/dist" && zip -qr "$top/dist/$name.zip" "$name")
  echo "Made dist/$name.zip"
}

if [ "${1:-}" = --has-qt ]; then
  [ -f "$qt_prefix/.complete" ] && [ -f "$mosquitto_prefix/.complete" ]
  exit
fi
install_packages
mkdir -p "$cache"
build_qt
build_mosquitto
[ "${1:-}" = --qt-only ] && exit 0
configure_programs
cmake --build "$build" --parallel "$jobs"
make_zip
