-- SPDX-License-Identifier: GPL-2.0-or-later
-- Loaded into the reference mpv by bench/run: writes the pictures mpv dropped
-- (by the decoder and by the video output) to the file named by the
-- environment variable CORVELLE_BENCH_MPV_STATS when the file is unloaded.
local path = os.getenv("CORVELLE_BENCH_MPV_STATS")
if path then
  mp.add_hook("on_unload", 50, function()
    -- "vo-drop-frame-count" is only another name for "frame-drop-count".
    local decoder = mp.get_property_number("decoder-frame-drop-count", 0)
    local output = mp.get_property_number("frame-drop-count", 0)
    local out = io.open(path, "w")
    if out then
      out:write(string.format("frames_dropped %d\n", decoder + output))
      out:close()
    end
  end)
end
