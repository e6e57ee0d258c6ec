#!/usr/bin/env bash
# Compares the editor as the native build renders it (FreeType text on the headless
# graphics object) with the Windows module's editor under Wine, tab by tab: takes the
# Windows screenshots (tools/screenshot-editor.sh) unless SCREENSHOTS already holds them,
# renders the native tabs into OUTDIR and prints, per tab, how many pixels differ; fails
# when a tab differs in more than 1.5 % of its pixels. OUTDIR/diff-TAB.png shows where.
# Needs the native and win64 builds, and fonts-liberation2 (both sides draw Arial with it).
#
# With QX_SCREENSHOT_SCALE=150 or 200 in the environment both sides show the editor at that
# scale (the files are editor-TAB@150.png and so on).
#
#   tools/compare-editor-render.sh OUTDIR [SCREENSHOTS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: tools/compare-editor-render.sh OUTDIR [SCREENSHOTS]}
shots=${2:-$out/windows}
render=$root/build/native/tests/vst3/render_editor_tabs
if [ ! -x "$render" ]; then
  echo "compare-editor-render: $render is missing: build the native preset first" >&2
  exit 1
fi
mkdir -p "$out"
scale=${QX_SCREENSHOT_SCALE:-100}
suffix=""
[ "$scale" != 100 ] && suffix="@$scale"
if [ ! -s "$shots/editor-plugin$suffix.png" ] || [ ! -s "$shots/editor-scope$suffix.png" ] ||
   [ ! -s "$shots/editor-about$suffix.png" ]; then
  bash "$root/tools/screenshot-editor.sh" "$shots"
fi
# The font messages of the native render (Arial stands in as Liberation Sans) go to a log.
QX_RENDER_SCALE=$scale "$render" "$out" "$shots" 1.5 2> "$out/render$suffix.log"
