#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a network namespace of its own that has only loopback,
# where the system allows one (as root, or through a user namespace);
# otherwise on the host's network, saying so.
for unshare in "unshare -n" "unshare -rn"; do
  if $unshare ip link set lo up 2>/dev/null; then
    exec $unshare sh -c 'ip link set lo up && exec "$@"' sh "$@"
  fi
done
echo "in_loopback_namespace: no network namespace here; running on the host's network" >&2
exec "$@"
