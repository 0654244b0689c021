// SPDX-License-Identifier: GPL-2.0-or-later
// The X error handling of the SDL backend on X11.
//
// Xlib's default answer to a protocol error is to print it and end the
// process with status 1. Errors that only say a window is gone must not do
// that: after the user's close (while the window, SDL's wake-up target and
// the connection are torn down) they would replace the status the close
// earned; while running, a window destroyed from outside is the window
// closed. Every other error still goes to the handler that was in place.
//
// A broken connection (the X server gone) is the display lost
// (ui/sdl/DisplayLoss.h), not Xlib's exit with status 1.
#pragma once

struct SDL_Window;

namespace ui {

// Installs the handlers, once, in the X library SDL will use, and forgets
// the last platform's state. Call before SDL's video starts.
void WatchX11Errors();

// The program's main window, for telling its loss; null for none.
void SetX11MainWindow(SDL_Window* Window);

// Whether Window no longer exists on the X server (destroyed from outside);
// false where SDL does not run on X11.
bool X11WindowGone(SDL_Window* Window);

// Whether the main window has been found gone (destroyed from outside)
// since the last call.
bool TakeX11MainWindowLost();

// While On (the window and the connection being torn down) every protocol
// error is ignored.
void SetX11TearingDown(bool On);

}  // namespace ui
