-- The session that tools/ardour-editor.sh opens in Ardour's GUI, made by ardour7-lua on
-- the JACK server the GUI will use (so the GUI finds the same devices the session was
-- made with): one stereo track with the VST 3 plug-in on it.
ARDOUR.config ():set_plugin_path_vst3 (os.getenv ("QX_PLUGIN_DIR"))
AudioEngine:set_backend ("JACK", "", "")
AudioEngine:start (false)
local s = create_session (os.getenv ("QX_SESSION_DIR"), "editor", 48000)
assert (s, "no session")
local tracks = s:new_audio_track (2, 2, nil, 1, "Signal", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
local plugin = ARDOUR.LuaAPI.new_plugin (s, "Quarnix 1.8 FREE", ARDOUR.PluginType.VST3, "")
assert (not plugin:isnil (), "plug-in not found")
track:add_processor_by_index (plugin, 0, nil, true)
s:save_state ("", false, false, false, false, false)
