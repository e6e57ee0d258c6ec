-- One pass of the Ardour round trip, run by tools/ardour-round-trip.sh through ardour7-lua.
--   QX_PASS=create: a session with one stereo track, the test signal, the plug-in after
--     it; a factory preset chosen through the host's preset list, then two parameters
--     set; the first 2 s exported; the session saved.
--   QX_PASS=reload: the same session loaded; the parameters read back; exported and
--     saved again. Whether the plug-in is still on the preset shows in the state it
--     saves (check_round_trip.py reads it).
-- Every value read is written to QX_RESULT, one "key value" line each, and the file ends
-- with "complete": the shell script judges the files, never this program's exit code.
local pass = os.getenv ("QX_PASS")
local kind = os.getenv ("QX_PLUGIN_TYPE")
local dir = os.getenv ("QX_SESSION_DIR")
local out = io.open (os.getenv ("QX_RESULT"), "w")
local rate = 48000
-- Two parameters by name, set to values a float holds exactly. The host numbers them
-- differently per format (VST 3 adds a bypass parameter), so they are found by name.
local params = { ["Input Saturation"] = 0.625, ["Filter Cutoff Frequency"] = 0.375 }
-- The factory preset chosen first (program 7), by the name the host lists it under. The
-- parameters set after it are edits of the preset, which its own values must not undo.
local preset = "Tube Drive"
local index

local function put (key, value)
	out:write (key .. " " .. tostring (value) .. "\n")
	out:flush ()
end

-- The host's index of each parameter named in params.
function ParameterIndices (processor)
	local found = {}
	local plug = processor:to_insert ():plugin (0)
	for i = 0, plug:parameter_count () - 1 do
		local n, ok = plug:nth_parameter (i, true)
		if ok and params[plug:parameter_label (n)] then
			found[plug:parameter_label (n)] = i
		end
	end
	for name, _ in pairs (params) do
		assert (found[name], "no parameter " .. name)
	end
	return found
end

if kind == "VST3" then
	ARDOUR.config ():set_plugin_path_vst3 (os.getenv ("QX_PLUGIN_DIR"))
else
	ARDOUR.config ():set_plugin_path_lxvst (os.getenv ("QX_PLUGIN_DIR"))
end
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)

local s
if pass == "create" then
	s = create_session (dir, "roundtrip", rate)
else
	s = load_session (dir, "roundtrip")
end
assert (s, "no session")

local plugin
if pass == "create" then
	local tracks = s:new_audio_track (2, 2, nil, 1, "Signal", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	local track = tracks:front ()
	local signal = ARDOUR.LuaAPI.new_luaproc (s, "Quarnix Test Signal")
	assert (not signal:isnil (), "no test signal script")
	plugin = ARDOUR.LuaAPI.new_plugin (s, "Quarnix 1.8 FREE", ARDOUR.PluginType[kind], "")
	assert (not plugin:isnil (), "plug-in not found")
	track:add_processor_by_index (signal, 0, nil, true)
	track:add_processor_by_index (plugin, 1, nil, true)
	local plug = plugin:to_insert ():plugin (0)
	local choice = plug:preset_by_label (preset)
	assert (choice and choice.valid, "no preset " .. preset)
	assert (plug:load_preset (choice), "preset " .. preset .. " not loaded")
	-- A VST 3 host hands the program over with the next block: the edits come after it.
	ARDOUR.LuaAPI.usleep (300000)
	put ("preset", choice.uri)
	index = ParameterIndices (plugin)
	for name, value in pairs (params) do
		assert (ARDOUR.LuaAPI.set_processor_param (plugin, index[name], value))
	end
else
	local track = s:route_by_name ("Signal")
	assert (not track:isnil (), "no track")
	plugin = track:nth_plugin (1)
	assert (not plugin:isnil (), "plug-in not restored")
	index = ParameterIndices (plugin)
end
put ("plugin", plugin:display_name ())
for name, _ in pairs (params) do
	local value = ARDOUR.LuaAPI.get_processor_param (plugin, index[name], true)
	put (name:gsub (" ", "_"), string.format ("%.17g", value))
end

local export = s:simple_export ()
export:set_range (0, 2 * rate)
assert (export:set_preset ("697a77bf-2637-4d8f-9a44-87ca1bb9259d")) -- 32-bit float WAV, no dither
assert (export:run_export ())
put ("exported", 1)
s:save_state ("", false, false, false, false, false)
put ("complete", 1)
out:close ()
