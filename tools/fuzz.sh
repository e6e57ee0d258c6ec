#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for a fixed time,
# all at once. Seconds per target: QX_FUZZ_SECONDS (default 60). Exit 0 when no target
# found anything.
# No -e: every target runs to its end and each finding is counted.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${QX_FUZZ_SECONDS:-60}
mkdir -p build
# The PNG target decodes with an instrumented libpng of its own.
bash tools/build-libpng-fuzz.sh > build/fuzz.libpng.log 2>&1 || { echo "fuzz: libpng build FAILED"; tail -n 20 build/fuzz.libpng.log; exit 1; }
if ! { cmake --preset fuzz >/dev/null && cmake --build --preset fuzz; } > build/fuzz.build.log 2>&1; then
  echo "fuzz: build FAILED"
  grep -E 'error' build/fuzz.build.log | head -n 20
  exit 1
fi
mkdir -p build/fuzz/corpus build/fuzz/logs
pids=()
names=()
# The targets that the sources define (an older build folder may hold others).
for src in tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  exe=build/fuzz/tests/fuzz/$name
  [ -x "$exe" ] || { echo "fuzz: $name was not built"; exit 1; }
  mkdir -p "build/fuzz/corpus/$name"
  seeds=()
  [ -d "tests/data/fuzz/$name" ] && seeds=("tests/data/fuzz/$name")
  # timeout=20: an input that takes that long is a hang, reported as a finding at once
  # instead of holding the run until its whole time is gone.
  # close_fd_mask=2: the targets' own stderr (libpng reports every rejected image there)
  # is closed; libFuzzer keeps its own for the reports.
  "$exe" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=0 -close_fd_mask=2 \
    -artifact_prefix="build/fuzz/logs/$name-" "build/fuzz/corpus/$name" "${seeds[@]}" \
    > "build/fuzz/logs/$name.log" 2>&1 &
  pids+=("$!")
  names+=("$name")
done
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: no finding in ${seconds} s"
  else
    echo "fuzz ${names[$i]}: FOUND A FAULT"
    tail -n 40 "build/fuzz/logs/${names[$i]}.log"
    status=1
  fi
done
exit $status
