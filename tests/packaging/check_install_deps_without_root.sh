#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# install-deps run by a user who is not root and has no sudo, with a package
# missing: it must stop before apt-get and say how to run it as root.
# Arguments: the repository.
set -euo pipefail
top="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"

# A PATH with the few tools the script needs, no sudo, and a dpkg-query that
# has nothing installed; apt-get would leave a mark if it were reached.
bin="$scratch/bin"
mkdir "$bin"
for tool in id grep; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
printf '#!/bin/sh\nexit 1\n' > "$bin/dpkg-query"
printf '#!/bin/sh\ntouch %s/apt-get-ran\nexit 1\n' "$scratch" > "$bin/apt-get"
chmod 755 "$bin"/dpkg-query "$bin"/apt-get

# A copy the other user can read wherever the repository is.
cp "$top/scripts/install-deps.sh" "$scratch/install-deps.sh"
chmod 644 "$scratch/install-deps.sh"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
set +e
output="$("${as_user[@]}" env -i PATH="$bin" "$(command -v bash)" "$scratch/install-deps.sh" 2>&1)"
status=$?
set -e

fail=0
[ "$status" -ne 0 ] || { echo "install-deps exited 0 without installing anything"; fail=1; }
[ ! -e "$scratch/apt-get-ran" ] || { echo "install-deps ran apt-get without root"; fail=1; }
grep -qF "su -c 'bash scripts/install-deps.sh'" <<<"$output" || { echo "install-deps does not name su -c 'bash scripts/install-deps.sh'"; fail=1; }
[ $fail -eq 0 ] || { echo "its output:"; echo "$output"; }
exit $fail
