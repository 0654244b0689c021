// SPDX-License-Identifier: GPL-2.0-or-later
// The window system's connection lost: the X server or the Wayland
// compositor has ended (or dropped the program), in whatever state the
// program is: playing, paused, at the end, a box up, starting.
//
// Nothing shown can be shown any more and no event will come: the program
// can only end. One path serves every window system: X11's I/O error handler
// (ui/sdl/X11Errors.cpp) and the Wayland connection found dead
// (ui/sdl/WaylandDisplay.cpp) both end here.
#pragma once

namespace ui {

// Called once the connection is found lost; must not return (it ends the
// process). Runs on the thread that found it, the user-interface thread, in
// the middle of a window-system call: it may only end the process.
using TDisplayLostHandler = void (*)();

// The handler for this process; null restores the default, which ends the
// process with status 1.
void SetDisplayLostHandler(TDisplayLostHandler Handler);

// Ends the process through the handler.
[[noreturn]] void DisplayLost();

}  // namespace ui
