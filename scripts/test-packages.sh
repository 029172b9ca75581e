#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian packages (scripts/package.sh), has lintian check them, and,
# as root, installs both with apt-get, runs each program's --version, checks
# what dpkg says they hold, purges them and compares every file of ours
# before the install and after the purge. Installs into this system: run it
# alone (CI runs it after the other tests), never beside another install.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/package.sh"
cd "$top"
debs=(dist/zarvik-reader_*.deb dist/zarvik-logger_*.deb)

echo "lintian ${debs[*]}"
lintian --fail-on error,warning "${debs[@]}"

if [ "$(id -u)" -ne 0 ]; then
  echo "the install test needs root: skipped"
  exit 0
fi
if dpkg-query -W zarvik-reader zarvik-logger >/dev/null 2>&1; then
  echo "zarvik-reader or zarvik-logger is installed here already: the install test would remove it; skipped"
  exit 0
fi

# Everything of ours on the system: whatever has zarvik in its name, outside
# the places that change on their own.
ours() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp -o -path /var/tmp \
                  -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log \
                  -o -path /home -o -path /root -o -path /work -o -path "$top" \) -prune \
         -o -iname '*zarvik*' -print | sort
}
before="$(ours)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail=0
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${debs[@]/#/./}" >"$scratch/apt.log" 2>&1 \
  || { cat "$scratch/apt.log"; exit 1; }

version="$(sed -n 's/^project(zarvik_reader VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
for program in zarvik-reader zarvik-logger zarvik-sim; do
  out="$(QT_QPA_PLATFORM=offscreen "/usr/bin/$program" --version)" || { echo "$program --version failed"; fail=1; continue; }
  grep -qF " $version" <<<"$out" || { echo "$program --version says \"$out\", not version $version"; fail=1; }
done

expect_listed() { # package, paths
  local package="$1" listed
  shift
  listed="$(dpkg -L "$package")"
  for path in "$@"; do
    grep -qxF "$path" <<<"$listed" || { echo "dpkg -L $package lacks $path"; fail=1; }
  done
}
expect_listed zarvik-reader /usr/bin/zarvik-reader /usr/bin/zarvik-sim /usr/share/zarvik-reader/Hebrew.po \
  /usr/share/zarvik-reader/help/index.html /usr/share/applications/org.tamsor.ZarvikReader.desktop \
  /usr/share/metainfo/org.tamsor.ZarvikReader.metainfo.xml /usr/share/icons/hicolor/scalable/apps/zarvik-reader.svg \
  /usr/share/man/man1/zarvik-reader.1.gz /usr/share/man/man1/zarvik-sim.1.gz /usr/share/doc/zarvik-reader/copyright
expect_listed zarvik-logger /usr/bin/zarvik-logger /lib/systemd/system/zarvik-logger.service \
  /usr/lib/sysusers.d/zarvik-logger.conf /usr/share/man/man8/zarvik-logger.8.gz /usr/share/doc/zarvik-logger/copyright
# The logger's package holds no widget library, not even through its dependencies' names.
if dpkg-query -W -f='${Depends}' zarvik-logger | grep -qiE 'widgets|gui'; then
  echo "zarvik-logger depends on a widget library: $(dpkg-query -W -f='${Depends}' zarvik-logger)"; fail=1
fi

# The system user and group, and the state folder as the service gets it.
getent passwd zarvik-logger >/dev/null || { echo "no user zarvik-logger"; fail=1; }
getent group zarvik-logger >/dev/null || { echo "no group zarvik-logger"; fail=1; }
install -d -o zarvik-logger -g zarvik-logger -m 0750 /var/lib/zarvik-logger
install -o zarvik-logger -g zarvik-logger -m 0640 /dev/null /var/lib/zarvik-logger/5-Zarvik-S1.csv

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq zarvik-reader zarvik-logger >"$scratch/apt.log" 2>&1 \
  || { cat "$scratch/apt.log"; exit 1; }
after="$(ours)"
if [ "$before" != "$after" ]; then
  echo "the purge left the system other than it was (< before, > after):"
  diff <(echo "$before") <(echo "$after") || true
  fail=1
fi
[ $fail -eq 0 ] && echo "install, --version, dpkg -L and purge: as expected"
exit $fail
