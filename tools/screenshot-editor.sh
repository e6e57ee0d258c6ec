#!/usr/bin/env bash
# Writes a PNG of each tab of the VST 3 module's editor, as a host shows it under Wine with
# a signal running: OUTDIR/editor-plugin.png, editor-scope.png and editor-about.png.
# QX_SCREENSHOT_SCALE=150 or 200 has the host pass that content scale to the view first;
# the pictures are then editor-TAB@150.png (or @200). Needs the win64 build (tools/build.sh
# or tools/test.sh). Uses the display in DISPLAY, or starts a virtual one; at a scale above
# 100 it always starts one of its own, large enough for the editor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: tools/screenshot-editor.sh OUTDIR}
scale=${QX_SCREENSHOT_SCALE:-100}
case "$scale" in
  100) suffix="" ;;
  150 | 200) suffix="@$scale" ;;
  *) echo "screenshot-editor: QX_SCREENSHOT_SCALE is 100, 150 or 200, not $scale" >&2; exit 2 ;;
esac
host=$root/build/win64/tests/vst3/test_quarnix_editor_host.exe
if [ ! -x "$host" ] && [ ! -f "$host" ]; then
  echo "screenshot-editor: $host is missing: build the win64 preset first" >&2
  exit 1
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
tabs=(plugin scope about)
for tab in "${tabs[@]}"; do rm -f "$out/editor-$tab$suffix.png"; done

export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
. "$root/tools/virtual-display.sh"
xvfb_pid=""
if [ "$scale" != 100 ]; then
  # The editor at 200 % is 1160 x 1500, its host's window a little more. Wine's desktop
  # keeps the screen of the display its server started on: a server already running (the
  # test command's, on a smaller screen) would clip the editor, so the prefix's server is
  # stopped and the host starts one on this display.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  xvfb_screen=1400x1700x24 start_virtual_display
  [ -n "$xvfb_pid" ] || { echo "screenshot-editor: no virtual display for the $scale % editor" >&2; exit 1; }
elif [ -z "${DISPLAY:-}" ]; then
  start_virtual_display
fi
cleanup() {
  # The server started on this display goes with it.
  [ "$scale" != 100 ] && { wineserver -k >/dev/null 2>&1 || true; wineserver -w >/dev/null 2>&1 || true; }
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1 || true
}
trap cleanup EXIT

status=0
log=$out/screenshot$suffix.log
QX_SCREENSHOT_DIR="Z:$out" QX_SCREENSHOT_SCALE=$scale QX_NOTHING_SKIPS=1 wine "$host" \
  --gtest_filter='EditorHost.EachTabShowsWithASignalRunning' > "$log" 2>&1 || status=$?
for tab in "${tabs[@]}"; do
  if [ ! -s "$out/editor-$tab$suffix.png" ]; then
    echo "screenshot-editor: no picture of the $tab tab at $scale % (see $log)" >&2
    status=1
  fi
done
if [ "$status" != 0 ]; then
  # The test's own words on why, where it gave any.
  grep -E 'Failure|offers no' -A3 "$log" | head -n 20 >&2 || true
else
  echo "screenshot-editor: $out/editor-{plugin,scope,about}$suffix.png"
fi
exit "$status"
