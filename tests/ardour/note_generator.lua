ardour {
	["type"]    = "dsp",
	name        = "Litzenwirr Render Note",
	category    = "Utility",
	license     = "MIT",
	author      = "Quarnklang",
	description = [[Plays A4 from the session start while the transport rolls, so an export hears one note.]]
}

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

-- A region would need an editor; a note sent at the transport's sample 0
-- lands at the start of the export after the host has flushed its plug-ins.
function dsp_run (_, _, n_samples)
	if not Session:transport_rolling () then return end
	local pos = Session:transport_sample ()
	if pos <= 0 and 0 < pos + n_samples then
		midiout[1] = { time = 1 - pos, data = { 0x90, 69, 100 } }
	end
end
