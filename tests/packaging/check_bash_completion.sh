#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The completions made from --help, as bash runs them: options, file names
# for FILE, folders for DIR, devices after N=, nothing for a typed value.
# Arguments: the folder of the built completions.
set -uo pipefail
completions="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/logs" && touch "$scratch/meters.txt"

fail=0
# program, the words so far (the last is the one completed), the completions wanted
expect() {
  local program="$1" words="$2" want="$3" got
  got="$(cd "$scratch" && bash -c '
    source "$1/$2"
    read -r -a COMP_WORDS <<<"$3"
    case "$3" in *" ") COMP_WORDS+=("") ;; esac
    COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
    compopt() { :; }
    "_${2//-/_}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | xargs' _ "$completions" "$program" "$words" 2>&1)"
  [ "$got" = "$want" ] || { echo "$words: got \"$got\", wanted \"$want\""; fail=1; }
}
expect zarvik-logger "zarvik-logger --sync-c" "--sync-clocks --sync-clocks-now"
expect zarvik-logger "zarvik-logger --mqtt-q" "--mqtt-queue-dir --mqtt-queue-max"
expect zarvik-logger "zarvik-logger --settings " "logs meters.txt"
expect zarvik-logger "zarvik-logger --log-dir " "logs"
expect zarvik-logger "zarvik-logger --interval " ""
expect zarvik-logger "zarvik-logger --port 1 = /dev/nul" "/dev/null"
expect zarvik-logger "zarvik-logger --ha-discovery --metr" "--metrics"
expect zarvik-sim "zarvik-sim --no-s" "--no-serial"
expect zarvik-sim "zarvik-sim --lan " ""
exit $fail
