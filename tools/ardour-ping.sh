#!/usr/bin/env bash
# Ardour 7's GUI keeps answering while the editor's popups wait for the user:
#   tools/ardour-ping.sh BUNDLE WORKDIR PING
# PING is the ping helper (tests/vst3/wm_ping.cpp). With the VST 3 editor open in Ardour's
# plug-in window (set up as tools/ardour-editor.sh sets it up), Ardour's main window is
# sent _NET_WM_PING, as a desktop's window manager sends it, and must answer within
# 0.5 s: first with nothing open, then while the editor's filter-type menu is open, then
# while a file chooser that never answers (a `zenity` first on Ardour's PATH that only
# sleeps) runs after a press on SAVE. Exits 77 (skipped) where a tool is missing, unless
# nothing may skip (QX_NOTHING_SKIPS).
set -uo pipefail
bundle=$(realpath "$1") work=$2 ping=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)

# Where the editor puts filter 1's type menu and the SAVE button.
menu_x=75 menu_y=201
save_x=115 save_y=474
limit_ms=500

# The chooser that never answers, first on Ardour's PATH; it notes its process id, which
# the check ends with.
fake_bin=$work/bin
export PATH=$fake_bin:$PATH
make_fake_chooser() {
  mkdir -p "$fake_bin"
  printf '#!/bin/sh\necho $$ > "%s/chooser.pid"\nexec sleep 600\n' "$work" > "$fake_bin/zenity"
  chmod 755 "$fake_bin/zenity"
}
end_fake_chooser() {
  [ -f "$work/chooser.pid" ] && kill "$(cat "$work/chooser.pid")" 2>/dev/null
  return 0
}
before_ardour=make_fake_chooser
extra_cleanup=end_fake_chooser
# No desktop portal: the chooser program serves.
unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP

check_name="Ardour ping check"
. "$here/ardour/editor-in-ardour.sh"

main=$(xdotool search --onlyvisible --name ' - Ardour$' | head -n 1)
[ -n "$main" ] || fail "no main window of Ardour's"

# Three pings a little apart: each must be answered within the limit.
answers() {
  local what=$1 out
  for round in 1 2 3; do
    out=$("$ping" "$main" "$limit_ms") || fail "Ardour's main window gave no answer to _NET_WM_PING within $limit_ms ms $what ($out)"
    echo "ping $round $what: $out"
    sleep 0.3
  done
}
answers "with nothing open"

# The popups are the editor's override-redirect windows, named as the editor is.
popups() { xdotool search --onlyvisible --name '^Quarnix$' 2>/dev/null | grep -vc "^$editor\$"; }
menu_open() { [ "$(popups)" -ge 1 ]; }
xdotool mousemove $((X + menu_x)) $((Y + menu_y)) click 1
wait_for 10 menu_open || fail "the filter-type menu did not open"
answers "while the filter-type menu is open"
menu_open || fail "the menu closed during the pings"
xdotool key Escape
menu_closed() { ! menu_open; }
wait_for 10 menu_closed || fail "the menu did not close on escape"

xdotool mousemove $((X + save_x)) $((Y + save_y)) click 1
chooser_runs() { [ -s "$work/chooser.pid" ] && kill -0 "$(cat "$work/chooser.pid")" 2>/dev/null; }
wait_for 10 chooser_runs || fail "SAVE started no chooser"
answers "while a file chooser that never answers runs"
chooser_runs || fail "the chooser ended during the pings"
echo "Ardour ping check: Ardour's main window answered every ping within $limit_ms ms, idle, with the editor's menu open and with a chooser running"
