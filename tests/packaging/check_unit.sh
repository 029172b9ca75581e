#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The logger's unit as systemd reads it, offline (no running systemd needed):
# it loads without complaint, its hardening rates 2.5 or better, and no
# hardening takes away what the logger cannot do without.
# Arguments: the unit made for the build folder's zarvik-logger.
set -euo pipefail
unit="$1"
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
exit $fail
