#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian packages (scripts/package.sh), checks debian/control's
# Build-Depends and has lintian check the packages; then, as root, goes the
# paths users take, with apt-get as they do:
#   install: the programs run, dpkg says what they hold, the service is
#     neither enabled nor started, the logrotate rule rotates a CSV file;
#   remove + install + enable: nothing left masked, also after a package of
#     old that masked the unit on remove;
#   upgrade from a lower version (the built packages repacked): an enabled
#     service stays enabled;
#   purge: every file of ours as it was before the install.
# Without a running systemd (a container) the service is never started here:
# what is checked is the unit's enabled state, which systemctl keeps offline.
# Installs into this system: run it alone (CI runs it after the other tests),
# never beside another install. --built: test the packages already in dist/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" != --built ]; then
  "$top/scripts/package.sh"
fi
cd "$top"
version="$(dpkg-parsechangelog -l debian/changelog -S Version)"
reader="dist/zarvik-reader_${version}_amd64.deb"
logger="dist/zarvik-logger_${version}_amd64.deb"

echo "dpkg-checkbuilddeps debian/control"
dpkg-checkbuilddeps debian/control
echo "lintian --pedantic dist/zarvik-*.deb"
lintian --pedantic --fail-on error,warning,pedantic dist/zarvik-*_"$version"_amd64.deb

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
if [ -d /run/systemd/system ]; then
  echo "systemd runs here: the service's start and restart are systemd's to do"
else
  echo "no running systemd here: the service's enabled state is checked, its start and restart cannot be"
fi

fail=0
apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get "$@" -y -qq --no-install-recommends >"$scratch/apt.log" 2>&1 \
    || { cat "$scratch/apt.log"; echo "apt-get $* failed"; exit 1; }
}
unit_state() { systemctl is-enabled zarvik-logger.service 2>/dev/null || true; }
expect_state() { # state, when
  local state
  state="$(unit_state)"
  [ "$state" = "$1" ] || { echo "$2: zarvik-logger.service is \"$state\", not \"$1\""; fail=1; }
}
installed_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }

# --- install
apt_get install "./$reader" "./$logger"
upstream="${version%-*}"
for program in zarvik-reader zarvik-logger zarvik-sim; do
  out="$(QT_QPA_PLATFORM=offscreen "/usr/bin/$program" --version)" || { echo "$program --version failed"; fail=1; continue; }
  grep -qF " $upstream" <<<"$out" || { echo "$program --version says \"$out\", not version $upstream"; fail=1; }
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
  /usr/share/man/man1/zarvik-reader.1.gz /usr/share/man/man1/zarvik-sim.1.gz /usr/share/doc/zarvik-reader/copyright \
  /usr/share/doc/zarvik-reader/changelog.gz /usr/share/doc/zarvik-reader/changelog.Debian.gz \
  /usr/share/bash-completion/completions/zarvik-sim
expect_listed zarvik-logger /usr/bin/zarvik-logger /lib/systemd/system/zarvik-logger.service \
  /usr/lib/sysusers.d/zarvik-logger.conf /usr/share/man/man8/zarvik-logger.8.gz /usr/share/doc/zarvik-logger/copyright \
  /usr/share/doc/zarvik-logger/changelog.gz /usr/share/doc/zarvik-logger/README.Debian \
  /usr/share/doc/zarvik-logger/examples/meters.txt /usr/share/doc/zarvik-logger/examples/zarvik-logger.env \
  /usr/share/doc/zarvik-logger/examples/serial-devices.conf /usr/share/doc/zarvik-logger/examples/log-dir.conf \
  /etc/logrotate.d/zarvik-logger /usr/share/bash-completion/completions/zarvik-logger
# The logger's package holds no widget library, not even through its dependencies' names.
if dpkg-query -W -f='${Depends}' zarvik-logger | grep -qiE 'widgets|gui'; then
  echo "zarvik-logger depends on a widget library: $(dpkg-query -W -f='${Depends}' zarvik-logger)"; fail=1
fi
for binary in /usr/bin/zarvik-reader /usr/bin/zarvik-logger /usr/bin/zarvik-sim; do
  file -b "$binary" | grep -q ', stripped' || { echo "$binary is not stripped: $(file -b "$binary")"; fail=1; }
done
# Completion as bash loads it on demand.
words="$(bash -c 'source /usr/share/bash-completion/completions/zarvik-logger
  COMP_WORDS=(zarvik-logger --sync-c); COMP_CWORD=1; _zarvik_logger; echo "${COMPREPLY[*]}"')"
[ "$words" = "--sync-clocks --sync-clocks-now" ] || { echo "completing zarvik-logger --sync-c gave \"$words\""; fail=1; }

getent passwd zarvik-logger >/dev/null || { echo "no user zarvik-logger"; fail=1; }
getent group zarvik-logger >/dev/null || { echo "no group zarvik-logger"; fail=1; }
expect_state disabled "after the install"
# The state folder and a CSV file as the service makes them, rotated as
# logrotate's monthly run would (forced, with a state file of our own).
install -d -o zarvik-logger -g zarvik-logger -m 0750 /var/lib/zarvik-logger
printf 'date, time, ...\r\n' | install -o zarvik-logger -g zarvik-logger -m 0640 /dev/stdin /var/lib/zarvik-logger/5-Zarvik-S1.csv
if command -v logrotate >/dev/null; then
  logrotate -f -s "$scratch/logrotate.state" /etc/logrotate.d/zarvik-logger 2>"$scratch/logrotate.log" \
    || { cat "$scratch/logrotate.log"; echo "logrotate failed"; fail=1; }
  rotated="/var/lib/zarvik-logger/old/5-Zarvik-S1-$(date -d yesterday +%Y-%m).csv"
  [ -f "$rotated" ] || { echo "logrotate left no $rotated:"; find /var/lib/zarvik-logger; fail=1; }
  [ ! -e /var/lib/zarvik-logger/5-Zarvik-S1.csv ] || { echo "logrotate left the CSV file in place"; fail=1; }
  [ "$(stat -c %U:%G "$rotated" 2>/dev/null)" = zarvik-logger:zarvik-logger ] || { echo "the rotated file is not the service's"; fail=1; }
else
  echo "logrotate is not installed: the rotation is not tried"; fail=1
fi

# --- remove + install + enable (also where an earlier package masked the unit on remove)
systemctl enable zarvik-logger.service >/dev/null 2>&1
expect_state enabled "after systemctl enable"
apt_get remove zarvik-logger
DPKG_MAINTSCRIPT_PACKAGE=zarvik-logger DPKG_MAINTSCRIPT_NAME=postrm deb-systemd-helper mask zarvik-logger.service
apt_get install "./$logger"
[ "$(readlink /etc/systemd/system/zarvik-logger.service 2>/dev/null)" != /dev/null ] \
  || { echo "the unit is still masked after remove + install"; fail=1; }
systemctl disable zarvik-logger.service >/dev/null 2>&1 || true
if ! out="$(systemctl enable zarvik-logger.service 2>&1)"; then
  echo "systemctl enable after remove + install failed: $out"; fail=1
fi
expect_state enabled "after remove + install + enable"

# --- upgrade from a lower version: the packages as built, repacked as 3.0.50-1
old_version="3.0.50-1"
for package in zarvik-reader zarvik-logger; do
  rm -rf "$scratch/$package"
  dpkg-deb -R "dist/${package}_${version}_amd64.deb" "$scratch/$package"
  sed -i "s/^Version: .*/Version: $old_version/" "$scratch/$package/DEBIAN/control"
  dpkg-deb -b "$scratch/$package" "$scratch/${package}_${old_version}_amd64.deb" >/dev/null
done
apt_get purge zarvik-reader zarvik-logger
apt_get install "$scratch/zarvik-reader_${old_version}_amd64.deb" "$scratch/zarvik-logger_${old_version}_amd64.deb"
systemctl enable zarvik-logger.service >/dev/null 2>&1
apt_get install "./$reader" "./$logger"
for package in zarvik-reader zarvik-logger; do
  [ "$(installed_version $package)" = "$version" ] || { echo "$package is $(installed_version $package) after the upgrade"; fail=1; }
done
expect_state enabled "after the upgrade"
# A running service is restarted by the upgrade (deb-systemd-invoke restart,
# when systemd runs): the step must be in the installed script.
grep -q '_dh_action=restart' /var/lib/dpkg/info/zarvik-logger.postinst \
  || { echo "the logger's postinst has no restart on upgrade"; fail=1; }

# --- purge
apt_get purge zarvik-reader zarvik-logger
after="$(ours)"
if [ "$before" != "$after" ]; then
  echo "the purge left the system other than it was (< before, > after):"
  diff <(echo "$before") <(echo "$after") || true
  fail=1
fi
[ $fail -eq 0 ] && echo "install, remove + install + enable, upgrade and purge: as expected"
exit $fail
