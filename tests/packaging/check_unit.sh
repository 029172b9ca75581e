#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The logger's unit as systemd reads it, offline (no running systemd needed):
# it loads without complaint, its hardening rates 2.5 or better, and no
# hardening takes away what the logger cannot do without.
# With the drop-ins of the logger's examples (other serial devices, another
# log folder) it still loads without complaint and rates as well.
# Arguments: the unit made for the build folder's zarvik-logger, the folder
# of the logger's examples.
set -euo pipefail
unit="$1"
examples="$2"
command -v systemd-analyze >/dev/null || { echo "systemd-analyze is missing (bash scripts/install-deps.sh)"; exit 1; }

verify_output="$(systemd-analyze verify --man=no "$unit" 2>&1)" || { echo "$verify_output"; exit 1; }
if [ -n "$verify_output" ]; then
  echo "systemd-analyze verify complains:"; echo "$verify_output"; exit 1
fi

# --threshold counts in tenths: 25 is an exposure of 2.5.
if ! security="$(systemd-analyze security --offline=yes --threshold=25 "$unit" 2>&1)"; then
  echo "$security" | grep -v '✓'
  echo "the unit's exposure is above 2.5"
  exit 1
fi
echo "$security" | tail -1

fail=0
want() { grep -qxF "$1" "$unit" || { echo "missing: $1 ($2)"; fail=1; }; }
refuse() { if grep -qE "$1" "$unit"; then echo "refused: $(grep -E "$1" "$unit") ($2)"; fail=1; fi; }
want "ReadWritePaths=/run/lock" "the serial port's lock must be where the window sees it"
refuse '^(PrivateNetwork=yes|IPAddressDeny=|IPAddressAllow=)' "meters and brokers are on the site's network"
refuse '^DynamicUser=yes' "a dynamic user keeps the CSV files under /var/lib/private"
refuse '^RestrictAddressFamilies=.*none' "the logger needs IPv4/IPv6 and local sockets"

# The documented drop-ins beside a copy of the unit, as systemd reads
# /etc/systemd/system/zarvik-logger.service.d/; the log folder's start line
# names the build folder's program, as the unit does.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/zarvik-logger.service.d"
cp "$unit" "$scratch/zarvik-logger.service"
program="$(sed -n 's/^ExecStart=\([^ ]*\) .*/\1/p' "$unit")"
cp "$examples/serial-devices.conf" "$scratch/zarvik-logger.service.d/"
sed "s#/usr/bin/zarvik-logger#$program#" "$examples/log-dir.conf" >"$scratch/zarvik-logger.service.d/log-dir.conf"
if ! with_dropins="$(systemd-analyze security --offline=yes --threshold=25 "$scratch/zarvik-logger.service" 2>&1)"; then
  echo "with the example drop-ins the unit's exposure is above 2.5"; fail=1
fi
complaints="$(grep -F "$scratch" <<<"$with_dropins" || true)"
[ -z "$complaints" ] || { echo "the example drop-ins do not load cleanly:"; echo "$complaints"; fail=1; }
exit $fail
