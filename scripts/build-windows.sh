#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the Windows x64 programs and their zip on this Debian machine.
# The Windows Qt (qtbase 6.4.2 from Debian's source package) is built once into
# a cache outside the tree and reused: 1,940 CPU seconds here, 17 minutes on
# two cores. The cache needs only the installed prefixes.
#   scripts/build-windows.sh            everything: Qt (once), the programs, and in dist/ the
#                                       zip, the installer and the sources archive
#   scripts/build-windows.sh --qt-only  only the cached Qt and libmosquitto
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
                  qt6-base-dev qt6-tools-dev-tools zip unzip nsis)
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

# Inside the Qt prefix: its qt.toolchain.cmake names this file, and a cache
# holding only the installed prefixes must be complete.
qt_toolchain="$qt_prefix/lib/cmake/mingw64-toolchain.cmake"
# What the programs' build takes from Qt, and no more: the modules and
# features they do not use are left out (a smaller build and smaller DLLs).
qt_configure_line() {
  echo "-prefix $qt_prefix -xplatform win32-g++ -device-option CROSS_COMPILE=$triple- -qt-host-path /usr" \
       "-release -nomake examples -nomake tests -no-opengl -no-dbus -no-feature-sql -no-feature-xml" \
       "-no-feature-concurrent -no-feature-printsupport -no-feature-vulkan -no-feature-jpeg -no-feature-gif" \
       "-no-feature-textodfwriter -no-feature-tuiotouch" \
       "-- -DCMAKE_TOOLCHAIN_FILE=$qt_toolchain -DFEATURE_tabletevent=OFF -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake"
}

# The notices of the third-party code built into the Qt DLLs the zip ships
# (scripts/qt-notices.py), with Qt's own licences. They are kept in the
# prefix, which is all the cache holds.
shipped_qt_targets='Core|Gui|Widgets|Network|QWindowsIntegrationPlugin|QWindowsVistaStylePlugin|Bundled[A-Za-z0-9_]*'
collect_qt_notices() {
  local source="$1" build="$2" notices="$qt_prefix/share/zarvik-notices"
  rm -rf "$notices"
  mkdir -p "$notices/components"
  cp "$source/LICENSES/LGPL-3.0-only.txt" "$notices/Qt-LGPL-3.0.txt"
  cp "$source/LICENSES/GPL-3.0-only.txt" "$notices/Qt-GPL-3.0.txt"
  python3 "$top/scripts/qt-notices.py" "$source" "$build" "$shipped_qt_targets" "$notices/components" \
    > "$notices/list.txt"
}

# A cache made before the notices and the toolchain moved into the prefix,
# or with another configure line, is built again.
qt_is_built() {
  [ -f "$qt_prefix/.complete" ] && [ -f "$qt_prefix/share/zarvik-notices/list.txt" ] && [ -f "$qt_toolchain" ] \
    && [ "$(cat "$qt_prefix/configure-line.txt")" = "$(qt_configure_line)" ]
}

build_qt() {
  qt_is_built && return 0
  ensure_deb_src
  local work="$cache/qt-src"
  mkdir -p "$work"
  if ! ls "$work"/qt6-base_${qt_version}*.orig.tar.xz >/dev/null 2>&1; then
    (cd "$work" && apt-get source --download-only qt6-base)
  fi
  rm -rf "$work/qtbase" "$work/build"
  mkdir -p "$work/qtbase" "$work/build"
  tar -xf "$work"/qt6-base_${qt_version}*.orig.tar.xz -C "$work/qtbase" --strip-components=1
  rm -rf "$qt_prefix"
  mkdir -p "$(dirname "$qt_toolchain")"
  write_toolchain "$qt_toolchain"
  local started=$SECONDS
  # shellcheck disable=SC2046
  (cd "$work/build" && "$work/qtbase/configure" $(qt_configure_line) \
     && cmake --build . --parallel "$jobs" && cmake --install .)
  qt_configure_line > "$qt_prefix/configure-line.txt"
  cp "$work"/qt6-base_${qt_version}*.orig.tar.xz "$qt_prefix/"
  collect_qt_notices "$work/qtbase" "$work/build"
  touch "$qt_prefix/.complete"
  echo "Windows Qt built in $(( (SECONDS - started) / 60 )) minutes into $qt_prefix"
}

# Its pkg-config file names the prefix it was built for: a prefix restored
# elsewhere is built again.
mosquitto_is_built() {
  [ -f "$mosquitto_prefix/share/zarvik-notices/mosquitto-LICENSE.txt" ] \
    && grep -qxF "prefix=$mosquitto_prefix" "$mosquitto_prefix/lib/pkgconfig/libmosquitto.pc"
}

# libmosquitto without TLS: Debian has no OpenSSL for MinGW.
build_mosquitto() {
  mosquitto_is_built && return 0
  ensure_deb_src
  local work="$cache/mosquitto-src"
  mkdir -p "$work"
  if ! ls "$work"/mosquitto_*.orig.tar.gz >/dev/null 2>&1; then
    (cd "$work" && apt-get source --download-only mosquitto)
  fi
  rm -rf "$work/src" "$work/build" "$mosquitto_prefix"
  mkdir -p "$work/src"
  tar -xzf "$work"/mosquitto_*.orig.tar.gz -C "$work/src" --strip-components=1
  cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$mosquitto_prefix" \
    -DWITH_TLS=OFF -DWITH_TLS_PSK=OFF -DWITH_EC=OFF -DWITH_UNIX_SOCKETS=OFF -DWITH_SOCKS=OFF -DWITH_CJSON=OFF \
    -DWITH_CLIENTS=OFF -DWITH_BROKER=OFF -DWITH_APPS=OFF -DWITH_PLUGINS=OFF -DDOCUMENTATION=OFF \
    -DWITH_THREADING=OFF >/dev/null
  cmake --build "$work/build" --parallel "$jobs"
  cmake --install "$work/build" >/dev/null
  # Its install step leaves out the import library.
  cp "$work/build/lib/libmosquitto.dll.a" "$mosquitto_prefix/lib/"
  cp "$work"/mosquitto_*.orig.tar.gz "$mosquitto_prefix/"
  mkdir -p "$mosquitto_prefix/share/zarvik-notices"
  cp "$work/src/LICENSE.txt" "$mosquitto_prefix/share/zarvik-notices/mosquitto-LICENSE.txt"
  cp "$work/src/epl-v20" "$mosquitto_prefix/share/zarvik-notices/mosquitto-epl-v20.txt"
  cp "$work/src/edl-v10" "$mosquitto_prefix/share/zarvik-notices/mosquitto-edl-v10.txt"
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

version_of_project() {
  sed -n 's/^project(zarvik_reader VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt"
}

# The folder the zip and the installer are made of.
stage_programs() {
  local stage="$1"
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
  stage_licences "$stage/licences"
}

# Every notice of what the programs are built from, from the cached
# prefixes alone; the sources the LGPL asks for go into an archive of their
# own beside the zip (source_archive).
stage_licences() {
  local licences="$1" notices="$qt_prefix/share/zarvik-notices"
  cp "$notices/Qt-LGPL-3.0.txt" "$notices/Qt-GPL-3.0.txt" "$licences/"
  cp -r "$notices/components" "$licences/qt-components"
  cp "$mosquitto_prefix"/share/zarvik-notices/* "$licences/"
  # The MinGW runtime: GCC's runtime library exception, winpthreads' MIT/BSD terms.
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$licences/mingw-gcc-runtime-copyright.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$licences/mingw-w64-copyright.txt"
  { echo "Third-party code in this build, and where its notice is (in this folder)"
    echo
    echo "Qt $qt_version (qtbase): Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, Qt6Network.dll and the plugins"
    echo "  GNU Lesser General Public License 3.0: Qt-LGPL-3.0.txt (with Qt-GPL-3.0.txt, which it extends)"
    echo "  Its source, and how it was configured, are not in this folder but in"
    echo "  $(source_archive_name) beside this download:"
    echo "  the file that accompanies it where this zip or installer is offered."
    echo
    echo "Built into the Qt DLLs, each under its own terms (qt-components):"
    sed 's/^/  /; s|components/|qt-components/|' "$notices/list.txt"
    echo
    echo "libmosquitto (libmosquitto.dll): Eclipse Public License 2.0 or Eclipse Distribution License 1.0"
    echo "  mosquitto-LICENSE.txt, mosquitto-epl-v20.txt, mosquitto-edl-v10.txt (its source is in the same archive)"
    echo "MinGW-w64 GCC runtime (libgcc_s_seh-1.dll, libstdc++-6.dll): GPL 3 with the GCC Runtime Library Exception"
    echo "  mingw-gcc-runtime-copyright.txt"
    echo "MinGW-w64 winpthreads (libwinpthread-1.dll): MIT and BSD terms: mingw-w64-copyright.txt"
  } | sed 's/$/\r/' > "$licences/third-party.txt"
}

source_archive_name() {
  echo "zarvik-reader-$(version_of_project)-windows-x64-sources.zip"
}

# The sources the LGPL (Qt) asks to come with the binaries, and how they
# were configured: an archive of its own beside the zip, which stays small.
make_source_archive() {
  local folder="$build/dist/sources"
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$qt_prefix"/qt6-base_*.orig.tar.xz "$mosquitto_prefix"/mosquitto_*.orig.tar.gz "$folder/"
  { echo "Qt $qt_version (qtbase) from Debian's qt6-base source package, unchanged, configured with:"
    echo "configure $(cat "$qt_prefix/configure-line.txt")"
    echo "and built with MinGW-w64 (x86_64-w64-mingw32-g++-posix), then installed."
    echo
    echo "libmosquitto from Debian's mosquitto source package, built with CMake for MinGW-w64 without TLS."
    echo "The programs' own source: the Zarvik Reader project, under the GPL 3 or later."
  } | sed 's/$/\r/' > "$folder/how-it-was-built.txt"
  rm -f "$top/dist/$(source_archive_name)"
  # The tarballs are compressed already.
  (cd "$folder" && zip -q -0 "$top/dist/$(source_archive_name)" ./*)
  echo "Made dist/$(source_archive_name)"
}

make_zip() {
  local name stage
  name="zarvik-reader-$(version_of_project)-windows-x64"
  stage="$build/dist/$name"
  stage_programs "$stage"
  mkdir -p "$top/dist"
  rm -f "$top/dist/$name.zip"
  (cd "$build/dist" && zip -qr -9 "$top/dist/$name.zip" "$name")
  echo "Made dist/$name.zip"
}

# The installer, from the same folder as the zip (packaging/windows/installer.nsi).
make_installer() {
  local name stage lists="$build/dist/installer"
  name="zarvik-reader-$(version_of_project)-windows-x64"
  stage="$build/dist/$name"
  mkdir -p "$lists"
  # What it installs and what its uninstaller removes, file by file: never
  # a whole folder the user may have chosen.
  (cd "$stage" && find . -type f | sort | sed 's|^\./||' \
     | while IFS= read -r file; do
         dir="$(dirname "$file")"
         [ "$dir" = . ] && dir="" || dir="\\${dir//\//\\}"
         printf 'SetOutPath "$INSTDIR%s"\nFile "%s"\n' "$dir" "$stage/$file"
       done) > "$lists/files.nsh"
  (cd "$stage" && { find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|Delete "$INSTDIR\\&"|'
                    find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|RMDir "$INSTDIR\\&"|'; }) \
    > "$lists/unfiles.nsh"
  makensis -V2 -DVERSION="$(version_of_project)" -DLISTS="$lists" -DSTAGE="$stage" \
    -DMARKER="$(sed -n 's/.*installed_marker_file\[\] = "\(.*\)";/\1/p' "$top/src/base/program_folders.h")" \
    -DICON="$build/windows-resources/zarvik-reader.ico" -DOUTFILE="$top/dist/$name-setup.exe" \
    "$top/packaging/windows/installer.nsi"
  echo "Made dist/$name-setup.exe"
}

install_packages
mkdir -p "$cache"
build_qt
build_mosquitto
[ "${1:-}" = --qt-only ] && exit 0
configure_programs
cmake --build "$build" --parallel "$jobs"
make_zip
make_source_archive
make_installer
