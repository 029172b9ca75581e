#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tests the Windows build under Wine, on this Linux machine:
# - every Windows unit test, through ctest (Wine is the build's emulator);
# - the window on the Win32 serial port at COM1, mapped to the pseudo-terminal
#   of the Linux zarvik-sim, and on a LAN meter of that simulator
#   (test_e2e_wine), and the Win32 port on two COM ports that are the two ends
#   of one line (test_comm_win32_serial_port);
# - zarvik-reader.exe from the zip, on a virtual X display: its window shows,
#   and it keeps meters.txt beside itself, written back as it was read;
# - zarvik-logger.exe from the zip writing its CSV from the same simulator,
#   stopped by Ctrl+C, and refusing what this build leaves out;
# - zarvik-reader.exe --demo, its bus in the same process, through every screen;
# - the programs' subsystems and resources, their text answers, the logger's
#   state folder, meters.txt in UTF-8 where the code page lacks a letter;
# - the installer: silent install, the programs from the installed folder,
#   silent uninstall.
# Builds first (scripts/build-windows.sh: the Windows Qt once, then the
# programs, the tests and the zip). Everything runs in a Wine prefix and on
# an X display of its own, which are gone afterwards; nothing but loopback
# addresses is used. JOBS: parallel tests (default 4).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZARVIK_WINDOWS_BUILD:-$top/build-windows}"
jobs="${JOBS:-4}"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
# A moment the simulator stands still at: the tests know every value it sends.
frozen=2026-12-20T14:05:31

bash "$top/scripts/build-windows.sh"
# The Linux simulator the Windows programs read.
if [ ! -x "$top/build/zarvik-sim" ]; then
  bash "$top/scripts/build.sh"
fi

run="$(mktemp -d)"
helpers=()
cleanup() {
  # Only what this run started: its Wine prefix's processes, then its helpers.
  WINEPREFIX="$run/wine-prefix" "$wineserver" -k 2>/dev/null || true
  local pid
  for pid in "${helpers[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${helpers[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$run"
}
trap cleanup EXIT

export WINEPREFIX="$run/wine-prefix"
export WINEDEBUG=-all
failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "SKIP: $*"; }

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths="$1"
  shift
  local i
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds for the background process $1 to end and gives its
# exit status; one that is still running then is killed (status 124), so
# that a program hanging under Wine fails its check instead of the run.
wait_at_most() {
  local pid="$1" seconds="$2" i
  for ((i = 0; i < seconds * 10; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 124
  fi
  local status=0
  wait "$pid" || status=$?
  return "$status"
}

# A loopback address of its own for the simulator's LAN meter, away from
# 127.0.x.x where demos live.
random_loopback() {
  echo "127.$((RANDOM % 254 + 1)).$((RANDOM % 256)).$((RANDOM % 250 + 2))"
}

# A virtual display, for every Wine process of the run: the desktop process
# Wine starts with the first of them keeps the display it was started with,
# and the windows of later programs go only there.
Xvfb -displayfd 5 -nolisten tcp -screen 0 1280x1024x24 5> "$run/display" 2> "$run/xvfb.log" &
helpers+=($!)
wait_for 100 test -s "$run/display" || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$run/display")"
export DISPLAY="$display"

echo "Preparing a Wine prefix in $WINEPREFIX"
timeout 300 "$wine" wineboot --init >/dev/null 2>&1

# The simulator: a serial bus on a pseudo-terminal, one LAN meter.
lan=""
for attempt in 1 2 3 4 5; do
  lan="$(random_loopback)"
  : > "$run/sim.out"
  "$top/build/zarvik-sim" --freeze "$frozen" --lan 1 --lan-base "$lan" > "$run/sim.out" 2> "$run/sim.err" &
  sim=$!
  if wait_for 100 grep -q '^lan: ' "$run/sim.out"; then
    helpers+=("$sim")
    break
  fi
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  lan=""
done
[ -n "$lan" ] || { echo "zarvik-sim did not start: $(cat "$run/sim.err")" >&2; exit 1; }
sim_pty="$(sed -n 's/^serial: //p' "$run/sim.out")"

# Two COM ports that are the two ends of one line.
socat "pty,rawer,link=$run/line-a" "pty,rawer,link=$run/line-b" 2> "$run/socat.log" &
helpers+=($!)
wait_for 100 test -e "$run/line-b" || { echo "socat did not make its line" >&2; exit 1; }

# Wine maps COM ports from its registry when its session starts (a link
# made by hand in dosdevices is put back then).
for mapping in "COM1=$sim_pty" "COM3=$(readlink "$run/line-a")" "COM4=$(readlink "$run/line-b")"; do
  "$wine" reg add 'HKLM\Software\Wine\Ports' /v "${mapping%%=*}" /d "${mapping#*=}" /f >/dev/null
done
timeout 300 "$wineserver" -w
timeout 300 "$wine" cmd /c exit >/dev/null 2>&1
[ "$(readlink "$WINEPREFIX/dosdevices/com1")" = "$sim_pty" ] || { echo "COM1 is not the simulator's line" >&2; exit 1; }
echo "COM1 is the simulator's bus ($sim_pty), its LAN meter is $lan; COM3 and COM4 are one line"

# The unit and in-process end-to-end tests.
if ZARVIK_TEST_SIM_FROZEN="$frozen" ZARVIK_TEST_SIM_LAN="$lan" ZARVIK_TEST_COM_PAIR="COM3,COM4" \
   ctest --test-dir "$build" -j "$jobs" --timeout 600 --output-on-failure; then
  pass "the Windows tests under Wine (ctest)"
else
  fail "the Windows tests under Wine (ctest)"
fi

# The programs as a technician gets them: from the zip.
version="$(sed -n 's/^project(zarvik_reader VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")"
mkdir -p "$run/unzipped"
unzip -q "$top/dist/zarvik-reader-$version-windows-x64.zip" -d "$run/unzipped"
app="$run/unzipped/zarvik-reader-$version-windows-x64"
windows_path() { echo "Z:${1//\//\\}"; }


# meters.txt as the program writes it, in the Windows code page (Wine's is
# Windows-1252 here): the S1 of the bus and the LAN meter.
logs="$run/logs"
mkdir -p "$logs"
meters_file() {
  printf 'DO NOT EDIT THIS FILE!\r\nlog file name, %s\r\nlog interval, 12, True\r\nlocale_ip, 127.0.0.1\r\n' "$(windows_path "$logs")"
  printf 'comm number, 1\r\nserial line settings,"4800,e,8,1"\r\nview trend, False\r\n'
  printf 'view voltage,  1,  1,  1,  1\r\nview current,  0,  1,  1,  1\r\nvoltage scale,  260,  0\r\n'
  printf 'current scale,  200,  0\r\nlist_length, active_meter\r\n 2             1 \r\nIDP, Sug, Desc\r\n'
  printf '5,  0, Z\xe4hler S\xfcd\r\n%s,  4, Roof\r\n' "$lan"
}
meters_file > "$run/meters-seed.txt"

reader_window_shown() {
  DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -q '"ZarvikReader": ("zarvik-reader.exe"'
}

# Starts the program from its folder, waits for its window, then closes it as
# the window system would (WM_CLOSE) and waits for it to end.
run_reader_once() {
  (cd "$app" && DISPLAY="$display" exec "$wine" ./zarvik-reader.exe > "$run/reader.log" 2>&1) &
  local reader=$!
  local shown=0
  wait_for 600 reader_window_shown && shown=1
  # Time to poll the meter of the list for a while.
  sleep 3
  timeout 60 "$wine" taskkill /IM zarvik-reader.exe >/dev/null 2>&1 || true
  local status=0
  wait_at_most "$reader" 60 || status=$?
  [ "$status" = 124 ] && echo "zarvik-reader.exe still ran 60 s after WM_CLOSE: killed" >> "$run/reader.log"
  [ "$shown" = 1 ] && [ "$status" = 0 ]
}

cp "$run/meters-seed.txt" "$app/meters.txt"
if run_reader_once; then
  pass "zarvik-reader.exe shows its window and ends on WM_CLOSE"
else
  fail "zarvik-reader.exe shows its window and ends on WM_CLOSE ($(cat "$run/reader.log"))"
fi
if cmp -s "$app/meters.txt" "$run/meters-seed.txt"; then
  pass "meters.txt beside the program, read and written back the same (code page text included)"
else
  fail "meters.txt beside the program, read and written back the same"
  diff <(cat -A "$run/meters-seed.txt") <(cat -A "$app/meters.txt") || true
fi
cp "$app/meters.txt" "$run/meters-first.txt"
if run_reader_once && cmp -s "$app/meters.txt" "$run/meters-first.txt"; then
  pass "a second start reads it and writes the same file again"
else
  fail "a second start reads it and writes the same file again"
fi

# The logger: both meters into CSV, until Ctrl+C (SIGINT, which Wine hands
# to the console control handler as CTRL_C_EVENT).
(cd "$app" && exec "$wine" ./zarvik-logger.exe --settings "$(windows_path "$app/meters.txt")" --interval 2 \
   > "$run/logger.out" 2> "$run/logger.err") &
logger=$!
logged() {
  # A line of the S1 (a round of the bus is 8 s) and of the LAN meter.
  [ "$(wc -l 2>/dev/null < "$logs/Zähler Süd.csv" || echo 0)" -ge 2 ] \
    && [ "$(wc -l 2>/dev/null < "$logs/Roof.csv" || echo 0)" -ge 2 ]
}
wait_for 600 logged || true
# The logger's process under Wine is the Windows program itself.
kill -INT "$logger" 2>/dev/null || true
logger_status=0
wait_at_most "$logger" 60 || logger_status=$?
if logged && [ "$logger_status" = 0 ] && grep -q 'Ctrl+C: stopping' "$run/logger.err"; then
  pass "zarvik-logger.exe logs both meters to CSV and stops cleanly on Ctrl+C"
else
  fail "zarvik-logger.exe logs both meters to CSV and stops cleanly on Ctrl+C (status $logger_status)"
  cat "$run/logger.err"
fi
# The voltage of phase 1 of the S1, as the simulator makes it: near 230 V.
first_voltage="$(sed -n '2p' "$logs/Zähler Süd.csv" 2>/dev/null | cut -d, -f3 | tr -d ' ')"
if awk -v v="$first_voltage" 'BEGIN { exit !(v > 200 && v < 260) }'; then
  pass "the S1's CSV line holds its values ($first_voltage V)"
else
  fail "the S1's CSV line holds its values (\"$first_voltage\")"
fi

refused() {
  local message="$1"
  shift
  local status=0
  (cd "$app" && timeout -s KILL 120 "$wine" ./zarvik-logger.exe --settings "$(windows_path "$app/meters.txt")" "$@" \
     > /dev/null 2> "$run/refused.err") || status=$?
  [ "$status" = 2 ] && grep -qF "$message" "$run/refused.err"
}
if refused "not in this build" --metrics 9100; then
  pass "zarvik-logger.exe --metrics: not in this build, exit 2"
else
  fail "zarvik-logger.exe --metrics: not in this build, exit 2 ($(cat "$run/refused.err"))"
fi
if refused "TLS is not in this build" --mqtt 127.0.0.1 --mqtt-cafile "$(windows_path "$app/LICENSE.txt")"; then
  pass "zarvik-logger.exe --mqtt-cafile: TLS is not in this build, exit 2"
else
  fail "zarvik-logger.exe --mqtt-cafile: TLS is not in this build, exit 2 ($(cat "$run/refused.err"))"
fi

# The demo: its serial bus in the same process (no pseudo-terminals on
# Windows), every screen once, then it ends by itself.
mkdir -p "$run/shots"
demo_status=0
(cd "$app" && DISPLAY="$display" timeout -s KILL 600 "$wine" ./zarvik-reader.exe --demo --screenshots "$(windows_path "$run/shots")" \
   > "$run/demo.log" 2>&1) || demo_status=$?
if [ "$demo_status" = 0 ] && grep -q 'simulated bus on simulated bus (port 1)' "$run/demo.log" && [ -s "$run/shots/table.png" ]; then
  pass "zarvik-reader.exe --demo reads its simulated bus in the same process and shows every screen"
else
  fail "zarvik-reader.exe --demo (status $demo_status: $(cat "$run/demo.log"))"
fi

# What Windows sees of the programs: a window program and a console one,
# each with its icon, version information and manifest.
resources_of() { x86_64-w64-mingw32-windres --input-format=coff -i "$1" -O rc 2>/dev/null; }
subsystem_of() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p'; }
if [ "$(subsystem_of "$app/zarvik-reader.exe")" = "(Windows GUI)" ] \
   && [ "$(subsystem_of "$app/zarvik-logger.exe")" = "(Windows CUI)" ]; then
  pass "zarvik-reader.exe is a window program, zarvik-logger.exe a console program"
else
  fail "the programs' subsystems: $(subsystem_of "$app/zarvik-reader.exe"), $(subsystem_of "$app/zarvik-logger.exe")"
fi
resources_complete=1
for exe in zarvik-reader.exe zarvik-logger.exe; do
  rc="$(resources_of "$app/$exe")"
  for part in "Type: group icon" "Type: 24" "\"ProductVersion\", \"$version\"" "\"CompanyName\", \"Tamsor\""; do
    grep -qF "$part" <<< "$rc" || { resources_complete=0; echo "$exe lacks $part"; }
  done
done
[ "$resources_complete" = 1 ] && pass "both programs carry an icon, version $version and a manifest" \
  || fail "the programs' resources"

# A window program started with its output going to a file still answers there.
reader_text() {
  (cd "$app" && timeout -s KILL 120 "$wine" ./zarvik-reader.exe "$@" > "$run/reader-text.out" 2> "$run/reader-text.err")
}
if reader_text --version && grep -q "^zarvik-reader $version" "$run/reader-text.out" \
   && reader_text --help && grep -q -- "--demo" "$run/reader-text.out"; then
  pass "zarvik-reader.exe --version and --help answer on its output"
else
  fail "zarvik-reader.exe --version and --help ($(cat "$run/reader-text.out" "$run/reader-text.err"))"
fi
refusal_status=0
reader_text --bogus || refusal_status=$?
if [ "$refusal_status" = 1 ] && grep -q "Unknown option 'bogus'" "$run/reader-text.err"; then
  pass "zarvik-reader.exe refuses an unknown option on its error output, status 1"
else
  fail "zarvik-reader.exe --bogus (status $refusal_status: $(cat "$run/reader-text.err"))"
fi

# The logger's help speaks of Windows and of this build's options only.
(cd "$app" && timeout -s KILL 120 "$wine" ./zarvik-logger.exe --help > "$run/logger-help.txt" 2>&1) || true
if grep -qF '%LOCALAPPDATA%\Tamsor\zarvik-logger' "$run/logger-help.txt" && grep -q "COM3" "$run/logger-help.txt" \
   && ! grep -qE 'STATE_DIRECTORY|/dev/tty|SIGTERM|systemd|--metrics|--mqtt-cafile' "$run/logger-help.txt"; then
  pass "zarvik-logger.exe --help names Windows' places and only this build's options"
else
  fail "zarvik-logger.exe --help"
  cat "$run/logger-help.txt"
fi

# The logger's state moves from where earlier Windows builds kept it, once.
profile="$("$wine" winepath -u "$(timeout 60 "$wine" cmd /c echo %USERPROFILE% 2>/dev/null | tr -d '\r')" 2>/dev/null)"
local_data_windows="$(timeout 60 "$wine" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')"
local_data="$("$wine" winepath -u "$local_data_windows" 2>/dev/null)"
old_state="$profile/.local/state/zarvik-logger"
mkdir -p "$old_state/mqtt-queue"
echo "a reading" > "$old_state/mqtt-queue/segment-000000000001.q"
(cd "$app" && timeout -s KILL 120 "$wine" ./zarvik-logger.exe --settings 'Z:\no\such\meters.txt' \
   > /dev/null 2> "$run/state.err") || true
if [ "$(cat "$local_data/Tamsor/zarvik-logger/mqtt-queue/segment-000000000001.q" 2>/dev/null)" = "a reading" ] \
   && [ ! -e "$old_state" ] && grep -q "moved the logger's state" "$run/state.err"; then
  pass "zarvik-logger.exe moves its queue from %USERPROFILE%\\.local\\state to %LOCALAPPDATA%\\Tamsor"
else
  fail "zarvik-logger.exe moving its state ($(cat "$run/state.err"))"
fi
rm -rf "$local_data/Tamsor/zarvik-logger"

# A log folder whose letters the code page (Windows-1252 here) lacks: the
# file goes out in UTF-8, read and written back unchanged.
lodz_logs="$run/Messgeräte Werkzeug/Łódź Logs"
mkdir -p "$lodz_logs"
meters_file | iconv -f WINDOWS-1252 -t UTF-8 | sed "s|^log file name, .*|log file name, $(windows_path "$lodz_logs" | sed 's/\\/\\\\/g')\r|" \
  > "$run/meters-utf8.txt"
cp "$run/meters-utf8.txt" "$app/meters.txt"
if run_reader_once && cmp -s "$app/meters.txt" "$run/meters-utf8.txt" \
   && grep -qF "$(windows_path "$lodz_logs")" "$app/meters.txt"; then
  pass "meters.txt with a folder outside the code page (Łódź): kept whole, as UTF-8"
else
  fail "meters.txt with a folder outside the code page (Łódź)"
  diff <(cat -A "$run/meters-utf8.txt") <(cat -A "$app/meters.txt") || true
fi
cp "$run/meters-seed.txt" "$app/meters.txt"

# The installer: silent, for the current user; the programs from the
# installed folder; the silent uninstaller leaves only the user's data.
setup="$top/dist/zarvik-reader-$version-windows-x64-setup.exe"
installed="$local_data/Programs/Zarvik Reader"
appdata="$("$wine" winepath -u "$(timeout 60 "$wine" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)"
reg_has() { timeout 60 "$wine" reg query "$1" ${2:+/v "$2"} 2>/dev/null | tr -d '\r'; }
install_status=0
timeout -s KILL 300 "$wine" "$setup" /S || install_status=$?
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZarvikReader'
if [ "$install_status" = 0 ] && [ -f "$installed/zarvik-reader.exe" ] && [ -f "$installed/platforms/qwindows.dll" ] \
   && [ -f "$installed/uninstall.exe" ] && [ -f "$appdata/Microsoft/Windows/Start Menu/Programs/Zarvik Reader.lnk" ] \
   && reg_has "$uninstall_key" DisplayVersion | grep -q "$version" \
   && reg_has 'HKCU\Software\Classes\.csv\OpenWithProgids' | grep -q "ZarvikReader.csv" \
   && ! reg_has 'HKCU\Software\Classes\.csv' "" | grep -q "ZarvikReader" \
   && reg_has 'HKCU\Environment' Path | grep -qiF 'Programs\Zarvik Reader'; then
  pass "the installer (/S): per user, Start menu, Apps & features, Open with for .csv (not the default), PATH"
else
  fail "the installer (/S, status $install_status)"
  ls -la "$installed" 2>&1 | head -20
fi
(cd "$installed" && timeout -s KILL 120 "$wine" ./zarvik-logger.exe --version > "$run/installed-version.txt" 2>&1) || true
installed_app_saved=0
if [ -f "$installed/zarvik-reader.exe" ]; then
  mkdir -p "$appdata/Tamsor/ZarvikReader"
  cp "$run/meters-seed.txt" "$appdata/Tamsor/ZarvikReader/meters.txt"
  saved_app="$app"
  app="$installed"
  run_reader_once && [ ! -e "$installed/meters.txt" ] \
    && cmp -s "$appdata/Tamsor/ZarvikReader/meters.txt" "$run/meters-seed.txt" && installed_app_saved=1
  app="$saved_app"
fi
if [ "$installed_app_saved" = 1 ] && grep -q "zarvik-logger $version" "$run/installed-version.txt"; then
  pass "the installed programs run; the window keeps meters.txt in %APPDATA%\\Tamsor\\ZarvikReader, not beside itself"
else
  fail "the installed programs ($(cat "$run/reader.log" "$run/installed-version.txt" 2>/dev/null))"
fi
uninstall_status=0
# From a batch file, as Windows would run it: _? takes the rest of the line
# unquoted, and Wine's own command line would quote a folder with a space.
# The folder as the installer named it: PATH holds that spelling.
printf '"%s\\Programs\\Zarvik Reader\\uninstall.exe" /S _?=%s\\Programs\\Zarvik Reader\r\n' \
  "$local_data_windows" "$local_data_windows" > "$run/uninstall.bat"
timeout -s KILL 300 "$wine" cmd /c "$(windows_path "$run/uninstall.bat")" > /dev/null 2>&1 || uninstall_status=$?
# With _? the uninstaller runs in place and cannot remove itself.
left=()
[ "$uninstall_status" = 0 ] || left+=("exit status $uninstall_status")
[ -z "$(cd "$installed" 2>/dev/null && find . -mindepth 1 ! -name uninstall.exe)" ] || left+=("files")
[ ! -e "$appdata/Microsoft/Windows/Start Menu/Programs/Zarvik Reader.lnk" ] || left+=("the Start-menu entry")
! reg_has "$uninstall_key" DisplayName | grep -q "Zarvik Reader" || left+=("the Apps & features entry")
! reg_has 'HKCU\Software\Classes\.csv\OpenWithProgids' | grep -q "ZarvikReader.csv" || left+=("Open with")
! reg_has 'HKCU\Environment' Path | grep -qiF 'Programs\Zarvik Reader' || left+=("the PATH entry")
cmp -s "$appdata/Tamsor/ZarvikReader/meters.txt" "$run/meters-seed.txt" || left+=("(lost) the user's meters.txt")
if [ ${#left[@]} -eq 0 ]; then
  pass "the silent uninstaller removes program, entries and PATH, and keeps the user's meter list"
else
  fail "the silent uninstaller left: ${left[*]}"
fi
rm -rf "$installed"

for package in "$top/dist/zarvik-reader-$version-windows-x64.zip" "$setup"; do
  size="$(stat -c %s "$package")"
  if [ "$size" -le $((25 * 1000 * 1000)) ]; then
    pass "$(basename "$package"): $((size / 1000)) kB, within 25 MB"
  else
    fail "$(basename "$package"): $((size / 1000)) kB, more than 25 MB"
  fi
done

skip "the demo's LAN meters and its LAN scan: Wine binds a socket on a loopback address to the whole" \
     "loopback network, so two meters cannot share their port (Windows binds each address apart)"
skip "a second program refused a COM port another holds: Wine lets both open it"
skip "closing the logger's console: there is no console window under Wine here (Ctrl+C is tried)"

if [ "$failures" -gt 0 ]; then
  echo "$failures Windows check(s) failed"
  exit 1
fi
echo "All Windows checks passed (under Wine, not on Windows itself)"
