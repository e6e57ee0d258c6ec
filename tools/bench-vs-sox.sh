#!/usr/bin/env bash
# The plug-in's full chain against a sox chain of similar work (overdrive, three
# equalisers, a phaser, a low-pass and a high-pass), both reading the same 60 s of 48 kHz
# stereo 32-bit float in 64 KiB pieces and writing the same format, run alternately on one
# core. The plug-in writes in 64 KiB pieces too; sox's stdio buffer splits each of its
# 64 KiB writes into one of 4 KiB and one of 60 KiB.
# Prints each run, then the median real-time factors and the median paired ratio
# (plug-in time / sox time: below 1 means the plug-in is faster).
#   tools/bench-vs-sox.sh [RUNS] [CORE]
# Needs sox and the native build's quarnix_file (cmake --preset native; it is built here).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-9}
core=${2:-$(($(nproc) - 1))}
seconds=60

command -v sox >/dev/null || { echo "sox is missing: bash tools/install-deps.sh" >&2; exit 1; }
cd "$root"
[ -f build/native/build.ninja ] || cmake --preset native >/dev/null
cmake --build build/native --target quarnix_file >/dev/null
plugin=$root/build/native/tests/bench/quarnix_file

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
raw=(-t raw -e floating-point -b 32 -r 48000 -c 2)
# Two partials and some noise per channel, well below full scale.
sox -n "${raw[@]}" "$work/in.f32" synth "$seconds" sine 110 sine 1375 synth "$seconds" pinknoise mix vol 0.6

timed() { # prints the wall time of the command in seconds; fails when the command does
  local start end
  start=$(date +%s.%N)
  if ! taskset -c "$core" "$@" >/dev/null 2>"$work/err"; then
    echo "bench-vs-sox: $1 failed:" >&2
    cat "$work/err" >&2
    return 1
  fi
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {print b - a}'
}

# sox's --buffer counts samples of 4 bytes (its manual says bytes): 16384 of them are the
# 64 KiB that quarnix_file reads at a time.
sox_buffer=16384
plugin_times=()
sox_times=()
ratios=()
for ((r = 1; r <= runs; r++)); do
  p=$(timed "$plugin" "$work/in.f32" "$work/plugin.f32")
  s=$(timed sox --buffer "$sox_buffer" "${raw[@]}" "$work/in.f32" "${raw[@]}" "$work/sox.f32" \
    overdrive 12 20 equalizer 150 1q 6 equalizer 800 1q -3 equalizer 4000 1q 4 \
    phaser 0.8 0.74 3 0.4 0.5 -s lowpass 8000 highpass 40)
  ratio=$(awk -v a="$p" -v b="$s" 'BEGIN {print a / b}')
  printf 'run %d: plug-in %.3f s, sox %.3f s, ratio %.2f\n' "$r" "$p" "$s" "$ratio"
  plugin_times+=("$p")
  sox_times+=("$s")
  ratios+=("$ratio")
done

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
mp=$(median "${plugin_times[@]}")
ms=$(median "${sox_times[@]}")
mr=$(median "${ratios[@]}")
printf 'plug-in: %.3f s, %.0fx real time\n' "$mp" "$(awk -v a="$seconds" -v b="$mp" 'BEGIN {print a / b}')"
printf 'sox:     %.3f s, %.0fx real time\n' "$ms" "$(awk -v a="$seconds" -v b="$ms" 'BEGIN {print a / b}')"
printf 'ratio plug-in/sox (median of %d paired runs): %.2f (range %.2f-%.2f)\n' "$runs" "$mr" \
  "$(printf '%s\n' "${ratios[@]}" | sort -g | head -n 1)" "$(printf '%s\n' "${ratios[@]}" | sort -g | tail -n 1)"
