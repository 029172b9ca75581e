#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A program's man page against the program: every option its --help lists
# is in the page, the page has the sections a reader looks for and renders
# without a warning, and --version answers with the program's one version.
# Arguments: the program, its man page (roff), the first line --version prints.
set -euo pipefail
program="$1" page="$2" version_line="$3"

fail=0
if ! version="$("$program" --version)"; then
  echo "$program --version failed"; fail=1
elif [ "$(head -n1 <<<"$version")" != "$version_line" ]; then
  echo "$program --version says \"$(head -n1 <<<"$version")\", not \"$version_line\""; fail=1
fi

warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
if [ -n "$warnings" ]; then
  echo "man warns about $page:"; echo "$warnings"; fail=1
fi

# Wide enough that no option is broken across lines.
text="$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -E UTF-8 -l "$page" 2>/dev/null | col -b)"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
  grep -qx "$section" <<<"$text" || { echo "$page has no $section section"; fail=1; }
done

options="$("$program" --help | grep -oE '^ +(-[a-zA-Z?], )?--[a-z][a-z0-9-]*' | grep -oE -- '--[a-z][a-z0-9-]*')"
[ -n "$options" ] || { echo "$program --help lists no option"; fail=1; }
for option in $options; do
  grep -qE -- "(^|[^a-z0-9-])$option([^a-z0-9-]|\$)" <<<"$text" || { echo "$page lacks $option"; fail=1; }
done
exit $fail
