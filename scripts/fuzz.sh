#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang and libFuzzer (the fuzz preset, into
# build-fuzz/) and runs every target for SECONDS (default 60), several at a
# time (FUZZ_JOBS, default: half the cores). Each target starts from its seed
# corpus in tests/fuzz/corpus/<target>/ and grows a working corpus under
# build-fuzz/fuzz-corpus/; an input that crashes a target or breaks one of its
# checks is kept in fuzz-findings/, printed (base64, with the end of the
# target's log: a CI machine keeps no files) and the script fails.
# FUZZ_SEED: libFuzzer's -seed, for runs that start alike (CI); JOBS: cores
# for the build.
# A finding goes into the seed corpus together with its fix.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
jobs="${FUZZ_JOBS:-$(( ($(nproc) + 1) / 2 ))}"

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "fuzz.sh needs clang and libFuzzer: apt-get install clang libclang-rt-14-dev (Debian 12)" >&2
  exit 2
fi

cd "$top"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${JOBS:-$(nproc)}"

findings="$top/fuzz-findings"
work="$top/build-fuzz/fuzz-corpus"
logs="$top/build-fuzz/fuzz-logs"
rm -f "$logs"/*.failed
mkdir -p "$findings" "$work" "$logs"
seed=()
if [ -n "${FUZZ_SEED:-}" ]; then seed=(-seed="$FUZZ_SEED"); fi
# The settings and translation targets write files: keep them off the disk.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export LSAN_OPTIONS="suppressions=$top/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_one() {
  local program="$1" name
  name="$(basename "$program")"
  name="${name#fuzz_}"
  mkdir -p "$work/$name" "$findings/$name"
  if "$program" "${seed[@]}" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$findings/$name/" "$work/$name" "$top/tests/fuzz/corpus/$name" \
      >"$logs/$name.log" 2>&1; then
    echo "$name: $(grep -E '^stat::number_of_executed_units' "$logs/$name.log" | awk '{print $2}') runs, nothing found"
  else
    echo "$name: FOUND SOMETHING, see $logs/$name.log and $findings/$name/"
    touch "$logs/$name.failed"
  fi
}

echo "Fuzzing each target for $seconds s, $jobs at a time"
for program in "$top"/build-fuzz/tests/fuzz/fuzz_*; do
  [ -x "$program" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$program" &
done
wait

found="$(find "$findings" -type f | sort)"
failed="$(find "$logs" -name '*.failed' | sort)"
if [ -n "$found" ] || [ -n "$failed" ]; then
  for marker in $failed; do
    name="$(basename "$marker" .failed)"
    echo "--- the end of $name's log:"
    tail -n 40 "$logs/$name.log"
  done
  for file in $found; do
    echo "--- $file ($(stat -c %s "$file") bytes), base64 (decode with: base64 -d > input):"
    head -c 65536 "$file" | base64
  done
  echo "Inputs kept in $findings:"
  echo "$found"
  exit 1
fi
echo "No findings."
