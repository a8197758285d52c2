-- ardour7-lua render.lua SESSION_DIR EXPORT_DIR PLUGIN SECONDS
-- A new session on the dummy backend, one MIDI track playing the VST3
-- instrument PLUGIN with one note, exported to EXPORT_DIR/render.wav, saved.
local session_dir, export_dir, plugin, seconds = arg[1], arg[2], arg[3], tonumber (arg[4])
local rate = 48000
local wav_preset = "75969a1c-3133-4694-864b-a1fa50e43348" -- Ardour's "WAV @ session-rate"

ARDOUR.config ():set_hide_dummy_backend (false)
assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no dummy backend")
assert (create_session (session_dir, "render", rate), "no session")

local function render ()
	local info = ARDOUR.LuaAPI.new_plugin_info (plugin, ARDOUR.PluginType.VST3)
	assert (not info:isnil (), "VST3 plug-in not found: " .. plugin)
	local tracks = Session:new_midi_track (
		ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
		true, info, nil, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
	assert (tracks:size () == 1, "no MIDI track")
	local track = tracks:front ()
	assert (not track:nth_plugin (0):isnil (), "the plug-in is not on the track")
	local note = ARDOUR.LuaAPI.new_luaproc (Session, "Litzenwirr Render Note")
	assert (not note:isnil (), "no note generator")
	assert (track:add_processor_by_index (note, 0, nil, true) == 0, "note generator not added")

	local export = Session:simple_export ()
	export:set_folder (export_dir)
	export:set_name ("render")
	export:set_range (0, seconds * rate)
	assert (export:set_preset (wav_preset), "no WAV export preset")
	assert (export:run_export (), "export failed")
end

render ()

Session:save_state ("", false, false, false, false, false)
-- Ardour 7.3 corrupts its heap when it frees an export's channels, with any
-- instrument or none (the session's close frees them): the session stays open
-- and the process ends without that teardown.
print ("render done")
io.stdout:flush ()
os.exit (0)
