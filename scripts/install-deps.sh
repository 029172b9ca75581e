#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Zarvik Reader needs, by what is to be done:
#   run        build the programs and run them (scripts/run.sh);
#   test       that, and what the tests use (the default; scripts/test.sh);
#   packaging  that, and what makes and checks the Debian packages
#              (scripts/package.sh, scripts/test-packages.sh).
# A package is one line in its set. Safe to run again: only missing packages
# are installed. The test servers are installed neither enabled nor running:
# the tests start their own on loopback ports.
set -euo pipefail

# Building the programs (the window, the logger, the simulator, their man
# pages) and running the window.
run_set=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-serialport-dev
  qt6-httpserver-dev qt6-websockets-dev
  libmosquitto-dev libssl-dev
  libsystemd-dev
  librsvg2-bin
  help2man
  fonts-dejavu-core
  xdg-utils
)
# The tests, on top of the run set.
test_set=(
  appstream       # the metainfo validated
  systemd         # systemd-analyze: the service's unit checked
  openssl         # certificates for the TLS tests
  mosquitto       # an MQTT broker, started by the tests on a loopback port
  prometheus      # scrapes the logger's metrics in a test
  python3         # the help pages checked against the programs
  clang libclang-rt-14-dev  # the fuzz targets, which CI runs a while (scripts/fuzz.sh)
  poppler-utils   # pdftotext: the report test reads its PDF back
  chromium        # the logger's page is loaded in headless Chromium by a test
)
# Servers of the sets: never left enabled or running by this script.
test_servers=(mosquitto prometheus)
# Making and checking the packages, on top of the run set.
packaging_set=(
  dpkg-dev debhelper
  lintian
  logrotate       # the logger's rotation tried
)

what="${1:-test}"
case "$what" in
  run) packages=("${run_set[@]}") ;;
  test) packages=("${run_set[@]}" "${test_set[@]}") ;;
  packaging) packages=("${run_set[@]}" "${packaging_set[@]}") ;;
  *) echo "install-deps: unknown set \"$what\" (run, test or packaging)" >&2; exit 2 ;;
esac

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

# A server installed now is kept from starting (policy-rc.d, unless the system
# has a policy of its own) and disabled afterwards; one installed before is
# the user's, and left as it is.
new_servers=()
for server in "${test_servers[@]}"; do
  if printf '%s\n' "${missing[@]}" | grep -qxF "$server"; then new_servers+=("$server"); fi
done
policy=/usr/sbin/policy-rc.d
made_policy=false
if [ ${#new_servers[@]} -gt 0 ] && [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# Made by Zarvik Reader'"'"'s install-deps while it installs; no service starts.\nexit 101\n' \
    | "${as_root[@]}" tee "$policy" >/dev/null
  made_policy=true
  trap '"${as_root[@]}" rm -f "$policy"' EXIT
  "${as_root[@]}" chmod 755 "$policy"
fi
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
if $made_policy; then
  "${as_root[@]}" rm -f "$policy"
  trap - EXIT
fi
if [ ${#new_servers[@]} -gt 0 ] && command -v systemctl >/dev/null; then
  units=("${new_servers[@]/%/.service}")
  if [ -d /run/systemd/system ]; then
    "${as_root[@]}" systemctl disable --now --quiet "${units[@]}"
  else
    "${as_root[@]}" systemctl disable --quiet "${units[@]}"
  fi
  echo "Installed for the tests, not enabled and not running: ${new_servers[*]}"
fi
