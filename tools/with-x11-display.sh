#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, set up as the SDK's editorhost needs
# it: an Xvfb that keeps its atoms when its last client leaves (-noreset), with the
# _XEMBED_INFO atom made (editorhost only looks it up), 1280 x 800 so that two editors fit
# side by side, at 24 bits a pixel; QX_XVFB_SCREEN (WIDTHxHEIGHTxDEPTH) asks for another
# screen, and QX_XVFB_OPTIONS adds options of the caller's (-extension MIT-SHM, say). Where
# QX_SCREENSHOT_SCALE asks for the editor's screenshots at 150 or 200 %, the screen is
# twice as large, so that the editor's device size (1160 x 1500 at 200 %) shows whole.
# Exits with the command's status; 77 (skipped) where Xvfb, xprop, xdotool or setxkbmap is
# missing, unless nothing may skip (QX_NOTHING_SKIPS).
#   tools/with-x11-display.sh COMMAND [ARGS...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb xprop xdotool setxkbmap; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (tools/install-deps.sh installs it)"
    [ "${QX_NOTHING_SKIPS:-0}" = 1 ] && exit 1
    exit 77
  fi
done

default_screen=1280x800x24
case ${QX_SCREENSHOT_SCALE:-100} in
  100) ;;
  *) default_screen=2560x1600x24 ;;
esac
xvfb_screen=${QX_XVFB_SCREEN:-$default_screen}
. "$here/virtual-display.sh"
# shellcheck disable=SC2086 # the options are words of their own
start_virtual_display -noreset ${QX_XVFB_OPTIONS:-}
if [ -z "$xvfb_pid" ]; then
  echo "no virtual display could be started"
  exit 1
fi
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null' EXIT
xprop -root -f _XEMBED_INFO 32c -set _XEMBED_INFO 0
"$@"
