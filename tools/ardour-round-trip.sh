#!/usr/bin/env bash
# Ardour 7 as a real host, headless (ardour7-lua, the "None (Dummy)" backend), on one of
# the Linux modules:
#   tools/ardour-round-trip.sh vst3|vst2 MODULE WORKDIR
# MODULE is the .vst3 bundle folder or the VST 2 .so. In a scratch HOME and XDG folders
# under WORKDIR: one stereo track, a test signal computed from the transport position,
# the plug-in after it; a factory preset chosen from the host's list, then two parameters
# set, 2 s exported, the session saved; then the session loaded again, the parameters
# read back, exported and saved again. Passes when both renders are finite, not silent
# and bit-identical, the parameters read back exactly, the plug-in's stored state is the
# same after the reload and names the chosen preset as the current one in both sessions. Judged by the files each
# pass writes, not by ardour7-lua's exit code (it now and then crashes at exit, in the
# export's teardown, and now and then before the pass is complete: see below). Exits 77 (skipped) where Ardour is not installed, unless nothing may
# skip (QX_NOTHING_SKIPS).
set -uo pipefail
kind=$1 module=$(realpath "$2") work=$3
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v ardour7-lua >/dev/null; then
  echo "ardour7-lua is not installed (package ardour)"
  [ "${QX_NOTHING_SKIPS:-0}" = 1 ] && exit 1
  exit 77
fi
. "$here/ardour/scratch-home.sh"
ardour_scratch_home "$kind" "$module" "$work" || exit $?
mkdir -p "$config/scripts" "$config/export"
cp "$here/ardour/qx_test_signal.lua" "$config/scripts/"
cp "$here/ardour/qx-float-wav.format" "$here/ardour/qx-float-wav.preset" "$config/export/"

session=$work/session
# Ardour 7.3's headless export now and then corrupts its own heap, with no plug-in on the
# track at all (a few passes in a thousand, under load or not): a race in the export graph's teardown,
# which aborts in ExportGraphBuilder::reset or, later, in whatever allocates next (the
# save). A pass that ardour7-lua did not live through (killed by a signal before the pass
# was complete) is made again from where it started, up to three times, and says so; a
# pass that completes is judged once, and one that ends otherwise (a time-out, a failed
# check in the script) fails at once.
run_pass() {
  # In a subshell of its own, whose report of a crash goes to the log too.
  (QX_PASS=$1 QX_PLUGIN_TYPE=$type QX_PLUGIN_DIR=$work/plugins QX_SESSION_DIR=$session \
    QX_RESULT=$work/$1.result timeout 300 ardour7-lua "$here/ardour/round_trip.lua"
   echo "ardour7-lua ($1) exit code $?") > "$work/$1.log" 2>&1
}
for pass in create reload; do
  # What the pass starts from, for a pass made again: no session, or the saved one.
  rm -rf "$work/session.before"
  [ -d "$session" ] && cp -a "$session" "$work/session.before"
  for attempt in 1 2 3; do
    run_pass "$pass"
    grep -qx 'complete 1' "$work/$pass.result" 2>/dev/null && break
    code=$(sed -n 's/^ardour7-lua ([a-z]*) exit code \([0-9]*\)$/\1/p' "$work/$pass.log")
    [ "${code:-0}" -gt 128 ] && [ "$attempt" -lt 3 ] || break
    echo "Ardour round trip ($kind): ardour7-lua died in the $pass pass (exit code $code), made again:"
    grep -v -E 'Ignored format|MIDI buffer|Reasonable Synth' "$work/$pass.log" | tail -n 4
    mv "$work/$pass.log" "$work/$pass.died$attempt.log"
    rm -rf "$session" "$work/$pass.result"
    [ -d "$work/session.before" ] && cp -a "$work/session.before" "$session"
  done
  if ! grep -qx 'complete 1' "$work/$pass.result" 2>/dev/null; then
    echo "Ardour round trip ($kind): the $pass pass did not complete:"
    cat "$work/$pass.result" 2>/dev/null
    grep -v 'Ignored format' "$work/$pass.log" | tail -n 20
    exit 1
  fi
  # The pass's render, moved away so that the next pass writes a file of its own.
  render=$(ls "$session"/export/*.wav 2>/dev/null | head -n 1)
  [ -n "$render" ] && mv "$render" "$work/$pass.wav"
  cp "$session/roundtrip.ardour" "$work/$pass.ardour"
done

python3 "$here/ardour/check_round_trip.py" "$work" "$type"
