// SPDX-License-Identifier: GPL-2.0-or-later
// What the SDL backend needs to know of a Wayland compositor that SDL does
// not tell: whether it offers a seat before SDL's video starts, and whether
// SDL's connection to it has died.
#pragma once

#include <string>

struct SDL_Window;

namespace ui {

enum class TWaylandSeat {
  NoCompositor,  // none could be reached (WAYLAND_DISPLAY, WAYLAND_SOCKET)
  Seat,          // the compositor offers a seat (wl_seat)
  NoSeat,        // it offers none: no keyboard, pointer or touch at all
};

// Connects to the compositor the environment names, as SDL would, asks for
// its globals and disconnects. SDL 2.26's Wayland backend crashes in
// SDL_Init when the compositor has no seat, so this runs before it.
TWaylandSeat ProbeWaylandSeat();

// Whether "wayland" is among the video drivers SDL would try, given the
// driver list SDL reads (SDL_VIDEODRIVER, or the hint).
bool WaylandInDriverList(const std::string& Drivers);

// The driver list without "wayland".
std::string WithoutWayland(const std::string& Drivers);

// Whether Window runs on Wayland and SDL's connection to the compositor has
// failed for good (the compositor ended or dropped the program). False for
// a live connection, another window system or no window.
bool WaylandConnectionDead(SDL_Window* Window);

}  // namespace ui
