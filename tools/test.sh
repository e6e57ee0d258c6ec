#!/usr/bin/env bash
# Runs every test: the native tests under AddressSanitizer + UndefinedBehaviorSanitizer,
# the Linux modules in their hosts (a small host of ours, Steinberg's validator, Ardour),
# then the 64-bit and 32-bit Windows test executables under Wine. Works as the first
# command on a fresh Debian 12 machine (it installs and builds what it needs).
# Ends with one line "N passed, N failed, N skipped" over all runners. This command sets
# the machine up completely, so nothing may skip here (QX_NOTHING_SKIPS): a test that would
# skip for want of a display, a locale or a reference fails instead.
# No -e: a runner that fails is counted and the next one still runs.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

bash tools/install-deps.sh || exit 1
bash tools/build-libpng-mingw.sh || exit 1
bash tools/fetch-vst3sdk.sh || exit 1

passed=0
failed=0
skipped=0
broken=0
export QX_NOTHING_SKIPS=1

build() {
  local preset=$1
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; } > "build/$preset.build.log" 2>&1; then
    echo "build of $preset FAILED:"
    grep -E 'error|Error' "build/$preset.build.log" | head -n 40
    broken=1
    return 1
  fi
  echo "build of $preset: ok"
}

run_ctest() {
  local preset=$1 par=$2 extra=("${@:3}")
  local log=build/$preset.ctest.log
  (cd "build/$preset" && ctest -j "$par" --output-on-failure --timeout 900 "${extra[@]}") > "$log" 2>&1
  local total fails
  total=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\2/p' "$log" | tail -n 1)
  fails=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  if [ -z "$total" ]; then
    if grep -q 'No tests were found' "$log"; then total=0; fails=0; else echo "ctest $preset: no summary"; tail -n 30 "$log"; broken=1; return; fi
  fi
  # ctest counts a skipped test among the passed ones; count it apart.
  local skips
  skips=$(sed -n '/The following tests did not run:/,/^$/p' "$log" | grep -c '(Skipped)' || true)
  passed=$((passed + total - fails - skips))
  failed=$((failed + fails))
  skipped=$((skipped + skips))
  echo "ctest $preset: $((total - fails - skips)) of $total passed, $skips skipped"
  if [ "$fails" != 0 ]; then
    sed -n '/The following tests FAILED/,$p' "$log"
    grep -B2 -A25 -E '\[  FAILED  \]|ERROR: AddressSanitizer|runtime error' "$log" | head -n 150
    # A failing script's own words: the output ctest kept for each failed test, its last
    # lines (a gtest binary's failures are above already, but a script says nothing there).
    local name
    for name in $(sed -n '/The following tests FAILED/,$s/^[[:space:]]*[0-9]* - \([^ ]*\) (.*/\1/p' "$log"); do
      echo "--- output of $name (last 40 lines)"
      awk -v t="$name" '$0 ~ ("Test +#[0-9]+: " t " ") { on = 1; next } on && /^ *[0-9]+\/[0-9]+ Test +#/ { on = 0 } on' "$log" | tail -n 40
    done
  fi
}

mkdir -p build
# Native builds first; the Windows builds compile while the native tests run. The native
# preset is the one the build command builds (after it, there is nothing left to do).
build native-asan
build native
( build linux; build win64; build win32 ) > build/modules.build.log 2>&1 &
modulebuild=$!

# The module hosts compare their output with traces that this run's native tests write:
# never with a trace left by an earlier run. The factory digest comes from the native
# build (the build command's), which the Linux modules must match bit for bit.
rm -f build/reference/*.bin build/reference/factory_digest.txt
mkdir -p build/reference
if [ -x build/native/tests/plugin/make_factory_excerpts ]; then
  build/native/tests/plugin/make_factory_excerpts --digest build/reference/factory_digest.txt
fi
if [ -d build/native-asan ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run_ctest native-asan "$jobs"
fi

# The editor/audio hand-offs once more under ThreadSanitizer, and the chunk and state paths
# that read a host's bytes without the plug mutex while audio and the editor's timer run;
# the test that races the audio thread against the editor's drawing runs for half a second
# (QX_RACE_MS). Every one takes a fixed number of paced steps.
# The whole preset builds, as every preset a command builds must.
if { cmake --preset native-tsan >/dev/null && cmake --build --preset native-tsan; } > build/native-tsan.build.log 2>&1; then
  if TSAN_OPTIONS=halt_on_error=1 build/native-tsan/tests/plugin/test_quarnix_realtime --gtest_filter='*HandOffs*' > build/native-tsan.log 2>&1 &&
     TSAN_OPTIONS=halt_on_error=1 build/native-tsan/tests/editor/test_editor_threads >> build/native-tsan.log 2>&1 &&
     QX_RACE_MS=500 TSAN_OPTIONS=halt_on_error=1 build/native-tsan/tests/editor/test_editor_controls --gtest_filter='*WhileTheAudioThread*' \
       >> build/native-tsan.log 2>&1 &&
     TSAN_OPTIONS=halt_on_error=1 build/native-tsan/tests/vst2/test_quarnix_vst2 --gtest_filter='*WhileAudioAndTheEditorRun*' \
       >> build/native-tsan.log 2>&1 &&
     TSAN_OPTIONS=halt_on_error=1 build/native-tsan/tests/vst3/test_quarnix_vst3 --gtest_filter='*WhileAudioAndTheEditorRun*' \
       >> build/native-tsan.log 2>&1 &&
     TSAN_OPTIONS=halt_on_error=1 build/native-tsan/tests/core/test_core --gtest_filter='Mutex.*' >> build/native-tsan.log 2>&1; then
    echo "tsan hand-offs: ok"; passed=$((passed + 1))
  else
    echo "tsan hand-offs: FAILED"; tail -n 60 build/native-tsan.log; failed=$((failed + 1))
  fi
else
  echo "build of native-tsan FAILED"; grep -E 'error' build/native-tsan.build.log | head -n 20; broken=1
fi

# Every benchmark runs each of its cases once, so that one that no longer starts or runs
# shows; no timing is judged. One test for all of them.
bench_once() {
  local src name exe status=0
  for src in tests/bench/bench_*.cpp; do
    name=$(basename "$src" .cpp)
    exe=build/native/tests/bench/$name
    if [ ! -x "$exe" ]; then
      echo "benchmark $name was not built"; status=1; continue
    fi
    if ! "$exe" --benchmark_min_time=1e-9 > "build/native/$name.once.log" 2>&1; then
      echo "benchmark $name FAILED:"; tail -n 20 "build/native/$name.once.log"; status=1
    fi
  done
  return $status
}
if [ -d build/native ] && bench_once; then
  echo "benchmarks, each case once: ok"; passed=$((passed + 1))
else
  echo "benchmarks, each case once: FAILED"; failed=$((failed + 1))
fi

# Fuzz targets (clang, libFuzzer) run for a fixed time each.
if bash tools/fuzz.sh; then passed=$((passed + 1)); else failed=$((failed + 1)); fi

wait "$modulebuild"
cat build/modules.build.log
grep -q 'FAILED' build/modules.build.log && broken=1

# The Linux modules as hosts load them: exports and libraries, our small hosts, the
# validator in both modes and Ardour headless (every test in its own scratch folders).
[ -d build/linux ] && run_ctest linux 4

# The X11 window layer's own tests again, under AddressSanitizer with
# UndefinedBehaviorSanitizer and under ThreadSanitizer, each on virtual displays of its own.
# These presets build that test alone: the modules a host loads are the linux preset's.
export LSAN_OPTIONS=suppressions=$root/tests/lsan-suppressions.txt
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 TSAN_OPTIONS=halt_on_error=1
for preset in linux-asan linux-tsan; do
  if { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" --target test_graphics_x11; } \
       > "build/$preset.build.log" 2>&1; then
    run_ctest "$preset" 2 -R '^test_graphics_x11'
  else
    echo "build of $preset FAILED"; grep -E 'error' "build/$preset.build.log" | head -n 20; broken=1
  fi
done
unset LSAN_OPTIONS TSAN_OPTIONS

# One persistent wineserver for the whole Windows run, started detached with its output
# away from ctest's pipes (Wine's service processes inherit them otherwise and ctest waits
# for ever).
export WINEPREFIX=$root/build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
mkdir -p "$WINEPREFIX"
# The editor's window tests need a display: a virtual one for the whole Windows run.
. tools/virtual-display.sh
start_virtual_display
stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1 || true
}
trap stop_wine EXIT
setsid wineserver -p >/dev/null 2>&1 < /dev/null &
setsid wine cmd /c exit >/dev/null 2>&1 < /dev/null
# A Wine process now and then fails to start under load (its server socket); a test that
# fails for real fails twice.
[ -d build/win64 ] && run_ctest win64 4 --repeat until-pass:2
[ -d build/win32 ] && run_ctest win32 4 --repeat until-pass:2
# At each scale the editor is drawn at: the editor's tabs as a host shows them, so that the
# screenshot command keeps working; the Linux text and drawing against them (every tab
# within 1.5 % of its pixels); and the Linux editor's tabs as an X11 host shows them (the
# linux preset's tests take them with the same signal) against the Windows ones, every tab
# within 1.5 % of its pixels, with pictures of the differing pixels in build/screenshots/diff.
count() { if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi; }
for scale in 100 150 200; do
  export QX_SCREENSHOT_SCALE=$scale
  if [ -d build/win64 ]; then
    count bash tools/screenshot-editor.sh build/screenshots
    count bash tools/compare-editor-render.sh build/render-compare build/screenshots
  fi
  count python3 tools/compare-editor-shots.py build/screenshots build/linux/screenshots --diff build/screenshots/diff \
    --limit 1.5 --scale "$scale"
done
unset QX_SCREENSHOT_SCALE
stop_wine

if [ "$broken" != 0 ]; then
  failed=$((failed + 1))
fi
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]
