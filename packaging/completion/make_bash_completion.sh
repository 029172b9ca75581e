#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the bash completion of a program from its --help, so that an option
# is described in one place. An option whose value is named FILE completes
# file names, DIR folders, N=DEVICE serial devices; any other value is typed.
# Arguments: the program, its installed name, the completion file to write.
set -euo pipefail
program="$1" name="$2" output="$3"

help="$(QT_QPA_PLATFORM=offscreen "$program" --help)"
# "  -h, --help   ...", "  --port <N=DEVICE>   ...": the option and its value.
options=() files=() dirs=() devices=() typed=()
while read -r option value; do
  options+=("$option")
  case "$value" in
    ""|"<["*"]>") ;;                 # no value, or one that may be left out
    *FILE*|*file*) files+=("$option") ;;
    *DIR*) dirs+=("$option") ;;
    *DEVICE*) devices+=("$option") ;;
    *) typed+=("$option") ;;
  esac
done < <(sed -n -E 's/^  (-[a-zA-Z], )?(--[a-z0-9-]+)( (<[^>]*>))?( .*)?$/\2 \4/p' <<<"$help")
[ ${#options[@]} -gt 0 ] || { echo "no options found in $program --help" >&2; exit 1; }

alternatives() { local IFS='|'; echo "$*"; }
function_name="_${name//-/_}"
{
  echo "# bash completion for $name, made from $name --help"
  echo "$function_name() {"
  echo '  local cur="${COMP_WORDS[COMP_CWORD]}" prev="${COMP_WORDS[COMP_CWORD-1]}"'
  echo '  COMPREPLY=()'
  if [ ${#devices[@]} -gt 0 ]; then
    echo '  # N=DEVICE: "=" breaks the word, so the device follows it.'
    echo '  if [ "$prev" = "=" ] && [ "$COMP_CWORD" -ge 3 ]; then'
    echo '    case "${COMP_WORDS[COMP_CWORD-3]}" in'
    echo "      $(alternatives "${devices[@]}"))"
    echo '        compopt -o filenames'
    echo '        COMPREPLY=($(compgen -f -- "${cur:-/dev/}"))'
    echo '        return ;;'
    echo '    esac'
    echo '  fi'
  fi
  echo '  case "$prev" in'
  if [ ${#files[@]} -gt 0 ]; then
    echo "    $(alternatives "${files[@]}"))"
    echo '      compopt -o filenames'
    echo '      COMPREPLY=($(compgen -f -- "$cur"))'
    echo '      return ;;'
  fi
  if [ ${#dirs[@]} -gt 0 ]; then
    echo "    $(alternatives "${dirs[@]}"))"
    echo '      compopt -o filenames'
    echo '      COMPREPLY=($(compgen -d -- "$cur"))'
    echo '      return ;;'
  fi
  if [ ${#typed[@]} -gt 0 ] || [ ${#devices[@]} -gt 0 ]; then
    echo "    $(alternatives "${typed[@]}" "${devices[@]}"))"
    echo '      return ;;'
  fi
  echo '  esac'
  echo "  COMPREPLY=(\$(compgen -W \"${options[*]}\" -- \"\$cur\"))"
  echo "}"
  echo "complete -F $function_name $name"
} >"$output.new"
mv "$output.new" "$output"
