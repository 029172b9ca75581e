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
# - zarvik-reader.exe --demo, its bus in the same process, through every screen.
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

skip "the demo's LAN meters and its LAN scan: Wine binds a socket on a loopback address to the whole" \
     "loopback network, so two meters cannot share their port (Windows binds each address apart)"
skip "a second program refused a COM port another holds: Wine lets both open it"
skip "closing the logger's console: there is no console window under Wine here (Ctrl+C is tried)"

if [ "$failures" -gt 0 ]; then
  echo "$failures Windows check(s) failed"
  exit 1
fi
echo "All Windows checks passed (under Wine, not on Windows itself)"
