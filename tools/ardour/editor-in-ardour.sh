# Sourced by tools/ardour-editor.sh and tools/ardour-ping.sh, with bundle (the VST 3
# bundle), work (a scratch folder), here (the tools folder) and check_name (for messages)
# set: checks that the tools are there (exits 77 where one is missing, unless nothing may
# skip), makes a scratch HOME with a session of one stereo track with the plug-in on it
# (ardour7-lua, on JACK's dummy driver), starts a virtual display and Ardour's GUI on the
# session, and waits for the editor to show drawn and embedded in Ardour's plug-in window.
# Leaves editor (the editor's window), X and Y (where it is on the screen), session,
# ardour_pid and the functions fail and wait_for; everything started ends with the shell
# (after the function named by extra_cleanup, when set). The function named by
# before_ardour, when set, runs just before Ardour starts.
for tool in ardour ardour7-lua jackd jack_lsp Xvfb xprop xdotool xwininfo import identify; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (tools/install-deps.sh installs it)"
    [ "${QX_NOTHING_SKIPS:-0}" = 1 ] && exit 1
    exit 77
  fi
done
fail() {
  echo "$check_name: $*"
  [ -n "${DISPLAY:-}" ] && import -window root "$work/failed.png" 2>/dev/null && echo "the screen: $work/failed.png"
  exit 1
}

# Waits up to $1 seconds for a command to succeed.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq 1 $((seconds * 4))); do
    "$@" && return 0
    sleep 0.25
  done
  return 1
}

. "$here/ardour/scratch-home.sh"
# The engine's last state: JACK, started without asking.
engine='<Extra><AudioMIDISetup><EngineStates>
  <State backend="JACK" driver="" device="" input-device="" output-device="" sample-rate="48000"
    buffer-size="1024" n-periods="2" input-latency="0" output-latency="0" lm-input="" lm-output=""
    active="1" use-buffered-io="0" midi-option=""><MIDIDevices/></State>
</EngineStates></AudioMIDISetup></Extra>'
ardour_scratch_home vst3 "$bundle" "$work" '    <Option name="try-autostart-engine" value="1"/>' "$engine" \
  || exit $?
# Been here before, and told not to warn about the locked-memory limit (a container's).
touch "$config/.a7"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<instant>\n  <no-memory-warning/>\n</instant>\n' \
  > "$config/instant.xml"

xvfb_screen=1600x1000x24
. "$here/virtual-display.sh"
start_virtual_display -noreset
[ -n "$xvfb_pid" ] || { echo "no virtual display could be started"; exit 1; }
xprop -root -f _XEMBED_INFO 32c -set _XEMBED_INFO 0
export JACK_DEFAULT_SERVER=quarnix-editor-$$
jack_pid=""
ardour_pid=""
cleanup() {
  [ -n "${extra_cleanup:-}" ] && $extra_cleanup
  [ -n "$ardour_pid" ] && kill "$ardour_pid" 2>/dev/null && wait "$ardour_pid" 2>/dev/null
  [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

# Now and then, with other tests running beside it, ardour7-lua loses its JACK client while
# it makes the session (the server finds the client's notification socket closed, and the
# tool crashes with the session saved without the plug-in). The session is then made again
# on a fresh server, up to three times; the check itself, the editor in Ardour's GUI, runs
# once.
session=$work/session
for attempt in 1 2 3; do
  jackd --no-realtime -d dummy -r 48000 -p 1024 > "$work/jackd.log" 2>&1 &
  jack_pid=$!
  wait_for 20 jack_lsp > /dev/null 2>&1 || fail "JACK's dummy driver did not start: $(tail -n 5 "$work/jackd.log")"
  rm -rf "$session"
  QX_PLUGIN_DIR=$work/plugins QX_SESSION_DIR=$session timeout 300 ardour7-lua "$here/ardour/editor_session.lua" \
    > "$work/session.log" 2>&1
  [ -f "$session/editor.ardour" ] &&
    python3 "$here/ardour/editor_state.py" show-window "$session/editor.ardour" > "$work/show-window.log" 2>&1 && break
  [ "$attempt" = 3 ] && fail "no session was made with the plug-in: $(cat "$work/show-window.log" 2>/dev/null)
$(tail -n 20 "$work/session.log")"
  echo "the session was not made with the plug-in (attempt $attempt): $(tail -n 3 "$work/session.log")"
  kill "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null
  jack_pid=""
done
# The session keeps the engine's devices as the headless tool saw them; Ardour's GUI, which
# names the JACK server's devices its own way now and then, would stop on a modal warning
# that the devices changed. Without the hints there is nothing to compare.
sed -i 's#<EngineHints [^>]*/>##' "$session/editor.ardour"
[ -n "${before_ardour:-}" ] && $before_ardour
editor_window() { editor=$(xdotool search --onlyvisible --name '^Quarnix$' 2>/dev/null | head -n 1); [ -n "$editor" ]; }
engine_dialog() { [ -n "$(xdotool search --onlyvisible --name 'MIDI Setup' 2>/dev/null | head -n 1)" ]; }
# Now and then, with other tests running beside it, Ardour's GUI does not take up the JACK
# server it finds running and stops on its audio/MIDI set-up dialog instead of opening the
# session. Only then is Ardour started once more on the same server.
for attempt in 1 2; do
  ardour -n -a "$session/editor.ardour" > "$work/ardour.log" 2>&1 &
  ardour_pid=$!
  wait_for 120 editor_window && break
  { [ "$attempt" = 1 ] && engine_dialog; } || fail "the editor did not show in Ardour's plug-in window"
  import -window root "$work/engine-dialog.png" 2>/dev/null
  echo "Ardour stopped on its audio/MIDI set-up dialog (attempt $attempt, the screen: $work/engine-dialog.png)"
  kill "$ardour_pid" 2>/dev/null && wait "$ardour_pid" 2>/dev/null
  ardour_pid=""
done
# Drawn once it shows the editor's images, not a blank window.
drawn() { [ "$(import -window "$editor" png:- 2>/dev/null | identify -format %k - 2>/dev/null)" -gt 16 ] 2>/dev/null; }
wait_for 30 drawn || fail "the editor did not draw"
eval "$(xdotool getwindowgeometry --shell "$editor")"
parent=$(xwininfo -children -id "$editor" 2>/dev/null | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
[ -n "$parent" ] && [ "$parent" != "$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')" ] \
  || fail "the editor's window is not embedded in a window of Ardour's"

