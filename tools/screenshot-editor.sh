#!/usr/bin/env bash
# Writes a PNG of each tab of the VST 3 module's editor, as a host shows it under Wine with
# a signal running: OUTDIR/editor-plugin.png, editor-scope.png and editor-about.png.
# Needs the win64 build (tools/build.sh or tools/test.sh). Uses the display in DISPLAY, or
# starts a virtual one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: tools/screenshot-editor.sh OUTDIR}
host=$root/build/win64/tests/vst3/test_quarnix_editor_host.exe
if [ ! -x "$host" ] && [ ! -f "$host" ]; then
  echo "screenshot-editor: $host is missing: build the win64 preset first" >&2
  exit 1
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/editor-plugin.png "$out"/editor-scope.png "$out"/editor-about.png

export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
. "$root/tools/virtual-display.sh"
xvfb_pid=""
[ -z "${DISPLAY:-}" ] && start_virtual_display
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1 || true; }
trap cleanup EXIT

status=0
QX_SCREENSHOT_DIR="Z:$out" QX_NOTHING_SKIPS=1 wine "$host" --gtest_filter='EditorHost.EachTabShowsWithASignalRunning' \
  > "$out/screenshot.log" 2>&1 || status=$?
for tab in plugin scope about; do
  if [ ! -s "$out/editor-$tab.png" ]; then
    echo "screenshot-editor: no picture of the $tab tab (see $out/screenshot.log)" >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "screenshot-editor: $out/editor-{plugin,scope,about}.png"
exit "$status"
