#!/usr/bin/env bash
# The SDK's editorhost, built natively, shows the VST 3 bundle's editor on the current X
# display (tools/with-x11-display.sh gives one), twice in a row:
#   tools/editorhost-x11.sh EDITORHOST BUNDLE OUTDIR
# Each time the editor must appear embedded in editorhost's window (editorhost exits at
# once if the window asks to be mapped before it embeds it), show its images, switch to
# each of its three tabs under xdotool's hand (the tab's PNG, as the screen shows it, goes
# to OUTDIR/editorhost-TAB.png) and close with editorhost's window, editorhost then
# unloading the module and ending cleanly. Exits 77 (skipped) where ImageMagick or
# xwininfo is missing, unless nothing may skip (QX_NOTHING_SKIPS).
set -uo pipefail
editorhost=$1 bundle=$2 out=$3
for tool in import compare identify xwininfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (tools/install-deps.sh installs it)"
    [ "${QX_NOTHING_SKIPS:-0}" = 1 ] && exit 1
    exit 77
  fi
done
mkdir -p "$out"
log=$out/editorhost.log
: > "$log"

fail() { echo "FAILED: $*"; cat "$log"; [ -n "${host_pid:-}" ] && kill "$host_pid" 2>/dev/null; exit 1; }

# The tab buttons' centres in the editor, and what each is called.
tab_x=(210 290 370) tab_y=717 tabs=(plugin scope about)

# Waits (up to about 10 s) until the command succeeds.
await() {
  local i
  for i in $(seq 100); do
    "$@" >/dev/null 2>&1 && return 0
    kill -0 "$host_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# The number of pixels in which two PNG files differ.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

for round in 1 2; do
  "$editorhost" "$bundle" >> "$log" 2>&1 &
  host_pid=$!
  await xdotool search --name '^Quarnix$' || fail "round $round: no editor window appeared"
  editor=$(xdotool search --name '^Quarnix$' | head -1)
  await test "$(xwininfo -id "$editor" | awk '/Map State/ {print $3}')" = IsViewable ||
    fail "round $round: the editor window was not shown"
  x0=$(xwininfo -id "$editor" | awk '/Absolute upper-left X/ {print $4}')
  y0=$(xwininfo -id "$editor" | awk '/Absolute upper-left Y/ {print $4}')
  previous=""
  for t in 0 1 2; do
    xdotool mousemove $((x0 + tab_x[t])) $((y0 + tab_y)) click 1
    shot=$out/editorhost-${tabs[t]}.png
    # The editor repaints on its next timer tick: wait until the tab shows.
    for i in $(seq 50); do
      import -window "$editor" "$shot" 2>> "$log"
      [ -z "$previous" ] && break
      [ "$(differing "$previous" "$shot")" != 0 ] && break
      sleep 0.1
    done
    colours=$(identify -format %k "$shot")
    [ "$colours" -gt 16 ] || fail "round $round: the ${tabs[t]} tab shows $colours colours"
    [ -z "$previous" ] || [ "$(differing "$previous" "$shot")" != 0 ] ||
      fail "round $round: the ${tabs[t]} tab looks like the tab before it"
    previous=$shot
  done
  kill -0 "$host_pid" 2>/dev/null || fail "round $round: editorhost ended while showing the editor"
  # Closing editorhost's window closes the view and ends editorhost.
  xdotool search --name '^Editor$' windowunmap
  wait "$host_pid"
  status=$?
  host_pid=""
  [ "$status" = 0 ] || fail "round $round: editorhost ended with status $status"
  echo "round $round: editor shown, three tabs, closed"
done
