ardour {
	["type"]    = "dsp",
	name        = "Quarnix Test Signal",
	category    = "Utility",
	license     = "MIT",
	author      = "Quarnix",
	description = [[A stereo test signal computed from the transport position alone, so that every export of the same range is the same]]
}

-- Two partials per channel, different on each side; silence while the transport stands.

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local rate = 48000

function dsp_init (r)
	rate = r
end

function dsp_run (ins, outs, n_samples)
	local left = outs[1]:array ()
	local right = outs[2]:array ()
	local rolling = Session:transport_rolling ()
	local start = Session:transport_sample ()
	for s = 1, n_samples do
		if rolling then
			local t = (start + s - 1) / rate
			left[s] = 0.5 * math.sin (2 * math.pi * 97 * t) + 0.3 * math.sin (2 * math.pi * 1201 * t)
			right[s] = 0.4 * math.sin (2 * math.pi * 151 * t + 1) + 0.3 * math.sin (2 * math.pi * 2903 * t)
		else
			left[s] = 0
			right[s] = 0
		end
	end
end
