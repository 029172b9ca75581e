#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The version has one home, project(VERSION): debian/changelog's newest entry
# must be that version with a Debian revision, and the metainfo made from the
# changelog must list it as its newest release.
# Arguments: debian/changelog, the project's version, the built metainfo.
set -euo pipefail
changelog="$1" project_version="$2" metainfo="$3"
fail=0
top="$(sed -n '1s/^zarvik-reader (\([^)]*\)) .*/\1/p' "$changelog")"
[ -n "$top" ] || { echo "$changelog: the first line is no entry of zarvik-reader: $(head -1 "$changelog")"; exit 1; }
if [[ ! "$top" =~ ^${project_version//./\\.}-[0-9]+$ ]]; then
  echo "debian/changelog's newest version is $top, not $project_version-<revision> (project(VERSION) in CMakeLists.txt)"
  fail=1
fi
if command -v dpkg-parsechangelog >/dev/null; then
  parsed="$(dpkg-parsechangelog -l "$changelog" -S Version)"
  [ "$parsed" = "$top" ] || { echo "dpkg-parsechangelog reads $parsed, not $top"; fail=1; }
fi
first_release="$(grep -m1 -o '<release version="[^"]*" date="[^"]*"' "$metainfo" || true)"
date="$(sed -n 's/^ -- .*  \(.*\)$/\1/p' "$changelog" | head -1)"
want="<release version=\"$project_version\" date=\"$(date -u -d "$date" +%Y-%m-%d)\""
[ "$first_release" = "$want" ] || { echo "the metainfo's newest release is '$first_release', not '$want'"; fail=1; }
exit $fail
