#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the packages from debian/ in a fresh Debian 12 of its own: proof
# that Build-Depends names everything the build needs. debootstrap makes the
# system in a folder, apt-get build-dep installs what debian/control asks
# for, dpkg-buildpackage builds; the .debs land in <folder>/debs. Needs root
# and Debian's mirror. Run by hand (it downloads some 300 MB):
#   sudo bash scripts/build-in-chroot.sh [folder]   # default build-chroot/
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
folder="${1:-$top/build-chroot}"
mirror="${MIRROR:-http://deb.debian.org/debian}"
[ "$(id -u)" -eq 0 ] || { echo "build-in-chroot: needs root (debootstrap, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "build-in-chroot: needs debootstrap (apt-get install debootstrap)" >&2; exit 1; }

root="$folder/root"
version="$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)"
source="/build/zarvik-reader-${version%-*}"
if mountpoint -q "$root/proc" 2>/dev/null; then umount "$root/proc"; fi
rm -rf "$folder"
mkdir -p "$folder"
echo "debootstrap bookworm into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$folder/debootstrap.log" 2>&1 \
  || { tail -20 "$folder/debootstrap.log"; exit 1; }
"$top/scripts/copy-tree.sh" "$root$source"

cp /etc/resolv.conf "$root/etc/resolv.conf"
# Nothing installed for the build starts a service.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d" && chmod 755 "$root/usr/sbin/policy-rc.d"
mount -t proc proc "$root/proc"
trap 'umount "$root/proc"' EXIT

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
echo "apt-get build-dep (the Build-Depends of debian/control)"
in_root apt-get update -qq >"$folder/apt.log" 2>&1
in_root apt-get install -y -qq --no-install-recommends build-essential dpkg-dev >>"$folder/apt.log" 2>&1 \
  || { tail -20 "$folder/apt.log"; exit 1; }
in_root sh -c "cd $source && apt-get build-dep -y -qq --no-install-recommends ./" >>"$folder/apt.log" 2>&1 \
  || { tail -20 "$folder/apt.log"; exit 1; }
echo "dpkg-buildpackage -us -uc -b"
start=$(date +%s)
if ! in_root sh -c "cd $source && dpkg-buildpackage -us -uc -b -j${JOBS:-$(nproc)}" >"$folder/build.log" 2>&1; then
  tail -40 "$folder/build.log"; echo "build-in-chroot: the build failed (all of it: $folder/build.log)" >&2; exit 1
fi
mkdir -p "$folder/debs"
cp "$root/build"/*.deb "$folder/debs/"
echo "built in $(( $(date +%s) - start )) s, with $(in_root dpkg-query -W -f='.\n' | wc -l) packages installed in the chroot:"
ls -l "$folder/debs"
