#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the packages twice (scripts/package.sh) and compares them byte for
# byte. The second build runs later, in another time zone and locale and with
# another umask: none of it may show in a package. Where two differ, the
# files inside that differ are named. Run by hand:
#   bash scripts/check-reproducible.sh
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

"$top/scripts/package.sh" >/dev/null
mkdir "$scratch/first" && cp "$top"/dist/zarvik-*.deb "$scratch/first/"
sleep 2
(umask 0002 && TZ=Pacific/Auckland LC_ALL=C.UTF-8 "$top/scripts/package.sh" >/dev/null)
mkdir "$scratch/second" && cp "$top"/dist/zarvik-*.deb "$scratch/second/"

fail=0
for first in "$scratch"/first/*.deb; do
  name="$(basename "$first")"
  second="$scratch/second/$name"
  if [ ! -e "$second" ]; then echo "$name: made by the first build only"; fail=1; continue; fi
  if cmp -s "$first" "$second"; then
    echo "$name: identical ($(stat -c %s "$first") bytes, sha256 $(sha256sum "$first" | cut -c1-16)…)"
    continue
  fi
  fail=1
  echo "$name: differs"
  for build in first second; do
    mkdir -p "$scratch/x/$build/$name"
    dpkg-deb -R "$scratch/$build/$name" "$scratch/x/$build/$name"
  done
  diff -rq --no-dereference "$scratch/x/first/$name" "$scratch/x/second/$name" | sed 's/^/  /' || true
  diff <(dpkg-deb -c "$first" | awk '{print $1, $2, $4, $5, $6}') \
       <(dpkg-deb -c "$second" | awk '{print $1, $2, $4, $5, $6}') | sed 's/^/  /' || true
done
exit $fail
