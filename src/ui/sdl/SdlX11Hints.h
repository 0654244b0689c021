// SPDX-License-Identifier: GPL-2.0-or-later
// What an X11 window manager reads about the program's window, where SDL
// leaves it out. Kept apart from the rest of the backend: Xlib's headers
// define names (KeyPress, Expose, Status, Above) that the framework uses too.
#pragma once

struct SDL_Window;

namespace ui {

// Marks the window as having no decorations in Motif's hints, before it is
// mapped, so that a window manager reads it whenever it starts, also after
// the window is shown. SDL writes these hints for a borderless window only
// when their atom already exists on the server, which it does not before a
// window manager or a toolkit has made it. (SDL itself puts EWMH's above
// state on an always-on-top window before mapping it.) Does nothing on
// other window systems.
//
// Not EWMH's full-screen state: xfwm4 lets a full-screen window fall below
// any window that takes the focus, above state or not, where the program's
// window must stay on top. An undecorated window that covers its monitor is
// full screen to window managers anyway (openbox raises it above panels
// while it has the focus).
void SetNoDecorationHints(SDL_Window* Window);

// Asks, before the window is mapped, that its client area stay where the
// program put it, the window manager's frame around it (ICCCM's static
// gravity): with the default gravity a window manager puts the frame's
// corner there, and the client area lands lower by the title bar (mutter
// by its whole height), off the centre the program worked out. Does
// nothing on other window systems.
void KeepClientAreaInPlace(SDL_Window* Window);

// Whether Window's X server is Xwayland: a Wayland compositor is then the
// window manager. False on other window systems.
bool OnXwayland(SDL_Window* Window);

// Adds EWMH's full-screen state to the states the window starts with,
// before it is mapped, where a window manager reads it as it takes the
// window. Called after SDL_SetWindowFullscreen: SDL rewrites a hidden
// window's states without it, and says it only once the window is mapped,
// in a message that weston's window manager may take before or after it
// reads the states. Does nothing on other window systems.
void StartFullScreen(SDL_Window* Window);

}  // namespace ui
