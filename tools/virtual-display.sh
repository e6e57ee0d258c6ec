# Sourced by the scripts that open Windows windows under Wine, and by the Linux editor's
# tests: starts a virtual X display (Xvfb) on the first free number from 90 on, exports
# DISPLAY and leaves its process id in xvfb_pid (empty when none was started). Editors are
# 580 x 750, hosts' windows a little more; xvfb_screen (WIDTHxHEIGHTxDEPTH) asks for
# another screen, and the function's arguments go to Xvfb as further options.
# Sets no shell options of its own: it runs under its caller's, set -euo pipefail included.
start_virtual_display() {
  xvfb_pid=""
  command -v Xvfb >/dev/null 2>&1 || return 0
  local n
  for n in 90 91 92 93 94 95 96 97 98 99 100 101; do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${xvfb_screen:-1024x900x24}" -nolisten tcp "$@" >/dev/null 2>&1 &
    xvfb_pid=$!
    sleep 1
    # Two scripts starting at once may both have picked this number: the display is the
    # one server's that holds its lock, which names its process. A server that lost the
    # race gives up by itself, but on a loaded machine perhaps only after a while: it is
    # stopped, and the next number tried, as for a display that did not come up (a
    # leftover socket, say).
    local owner="" tries=0
    while [ "$tries" -lt 50 ] && kill -0 "$xvfb_pid" 2>/dev/null; do
      owner=$(tr -d ' \n' < "/tmp/.X$n-lock" 2>/dev/null || true)
      [ "$owner" = "$xvfb_pid" ] && break
      sleep 0.2
      tries=$((tries + 1))
    done
    if [ "$owner" != "$xvfb_pid" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
      kill "$xvfb_pid" 2>/dev/null || true
      xvfb_pid=""
      continue
    fi
    export DISPLAY=":$n"
    return 0
  done
}
