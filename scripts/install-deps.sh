#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages needed to build, test and run Zarvik Reader;
# with the argument "packaging", also those that make and check the Debian
# packages (scripts/package.sh, scripts/test-packages.sh).
# Safe to run again: only missing packages are installed.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-serialport-dev librsvg2-bin
  fonts-dejavu-core
  libmosquitto-dev mosquitto libssl-dev
  qt6-httpserver-dev qt6-websockets-dev prometheus
  libsystemd-dev
  openssl
  xdg-utils
  # the logger's page is loaded in headless Chromium by a test
  chromium
  # man pages, the metainfo and the service's unit, made and checked in every build
  help2man appstream systemd
)
if [ "${1:-}" = packaging ]; then
  packages+=(dpkg-dev lintian)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
how_as_root="su -c 'bash scripts/install-deps.sh${1:+ $1}'"
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: missing packages: ${missing[*]}" >&2
    echo "install-deps: installing them needs root, and sudo is not here; run as root: $how_as_root" >&2
    exit 1
  fi
  as_root=(sudo)
fi

echo "Installing: ${missing[*]}"
if ! "${as_root[@]}" apt-get update -qq; then
  if [ ${#as_root[@]} -gt 0 ]; then
    echo "install-deps: sudo did not let apt-get run; run as root: $how_as_root" >&2
  fi
  exit 1
fi
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
