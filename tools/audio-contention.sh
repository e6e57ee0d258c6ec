#!/usr/bin/env bash
# The audio thread under contention, the long way: every case of the native build's
# BM_AudioBlockUnderContention (tests/bench/bench_contention.cpp) for SECONDS of audio at
# 48 kHz (default 20 s: 7,500 blocks of 128 frames, 30,000 of 32), one case at a time:
# the editor and host threads at nice 0, at nice 19 (both beside a spinning thread per
# core at nice 19), and the audio thread alone. Prints one line per case: the case, the
# blocks, the periods dropped (count and per cent), the process call's p99.9 and longest
# time in microseconds, the most a call began after its period's start (the audio thread's
# own wake-up, in microseconds) and the audio thread's scheduling policy.
#   tools/audio-contention.sh [SECONDS]
# Builds the benchmark in the native preset first (cmake --preset native).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
rate=48000
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "audio-contention: SECONDS must be a positive whole number" >&2; exit 2; }

cd "$root"
[ -f build/native/build.ninja ] || cmake --preset native >/dev/null
cmake --build build/native --target bench_contention -j 4 >/dev/null
exe=$root/build/native/tests/bench/bench_contention

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-18s %8s %8s %9s %12s %12s %15s  %s\n' case blocks dropped dropped% p99.9_us max_us late_start_us policy
for frames in 128 32; do
  blocks=$((seconds * rate / frames))
  for others in nice:0 nice:19 alone; do
    name=BM_AudioBlockUnderContention/frames:$frames/$others
    if ! QX_CONTENTION_BLOCKS=$blocks "$exe" --benchmark_filter="^$name/" --benchmark_format=json \
      >"$work/run.json" 2>"$work/err"; then
      echo "audio-contention: $name failed:" >&2
      cat "$work/err" >&2
      exit 1
    fi
    python3 - "$work/run.json" "frames:$frames/$others" <<'PY'
import json, sys

runs = json.load(open(sys.argv[1]))["benchmarks"]
if len(runs) != 1:
    sys.exit(f"audio-contention: {sys.argv[2]}: {len(runs)} results instead of one")
r = runs[0]
if r.get("error_occurred"):
    sys.exit(f"audio-contention: {sys.argv[2]}: {r.get('error_message', 'failed')}")
print(f"{sys.argv[2]:<18} {r['blocks']:8.0f} {r['dropped']:8.0f} {r['dropped_pct']:8.2f}% "
      f"{r['p999_us']:12.1f} {r['max_us']:12.1f} {r['late_start_max_us']:15.1f}  {r.get('label', '')}")
PY
  done
done
