#!/usr/bin/env bash
# The VST 3 bundle's editor in Ardour 7's GUI, on a virtual display and JACK's dummy
# driver of its own (the GUI offers no dummy backend):
#   tools/ardour-editor.sh BUNDLE WORKDIR SCREENSHOT.png
# In scratch HOME and XDG folders under WORKDIR: a session with one stereo track and the
# plug-in on it, made by ardour7-lua; Ardour's settings seeded as a user who has been
# there before would have them (no first-start wizard, the engine started on JACK without
# its device dialog, no warning about locked memory, the plug-in's window open with the
# session). Ardour opens the session, and the editor shows embedded in Ardour's plug-in
# window; the input volume knob is dragged down with xdotool and the session saved
# (ctrl+s). Passes when the saved volume differs from the one saved before; SCREENSHOT
# gets the screen with the editor in Ardour's window, after the drag. Exits 77 (skipped)
# where a tool is missing, unless nothing may skip (QX_NOTHING_SKIPS).
set -uo pipefail
bundle=$(realpath "$1") work=$2 shot=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$(dirname "$shot")"
shot=$(realpath "$(dirname "$shot")")/$(basename "$shot")

# Where the editor puts the input volume knob (parameter 0).
knob_x=85 knob_y=573

check_name="Ardour editor check"
. "$here/ardour/editor-in-ardour.sh"
before=$(python3 "$here/ardour/editor_state.py" value "$session/editor.ardour" 0) || exit 1

x=$((X + knob_x)) y=$((Y + knob_y))
xdotool mousemove $x $y sleep 0.2 mousedown 1 sleep 0.1 mousemove $x $((y + 10)) sleep 0.1 \
  mousemove $x $((y + 20)) sleep 0.1 mousemove $x $((y + 30)) sleep 0.1 mousemove $x $((y + 40)) sleep 0.2 mouseup 1
sleep 1
import -window root "$shot"

main=$(xdotool search --onlyvisible --name ' - Ardour$' | head -n 1)
[ -n "$main" ] || fail "no main window of Ardour's"
stamp=$(stat -c %y "$session/editor.ardour")
xdotool windowfocus "$main" sleep 0.3 key ctrl+s
saved() { [ "$(stat -c %y "$session/editor.ardour")" != "$stamp" ]; }
wait_for 30 saved || fail "the session was not saved"
sleep 1
after=$(python3 "$here/ardour/editor_state.py" value "$session/editor.ardour" 0) || exit 1
[ "$after" != "$before" ] || fail "the drag did not change the saved volume ($before)"
echo "Ardour editor check: the editor showed in Ardour's plug-in window; the drag took the saved input volume from $before to $after; the screen: $shot"
