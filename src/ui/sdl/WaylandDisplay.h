// SPDX-License-Identifier: GPL-2.0-or-later
// What the SDL backend needs to know of a Wayland compositor that SDL does
// not tell: whether it offers a seat before SDL's video starts, and whether
// SDL's connection to it has died; and the protocols SDL does not speak,
// on SDL's own connection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct wl_display;
struct wl_event_queue;
struct wl_interface;
struct wl_registry;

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

// The compositor's globals as seen on SDL's connection, listed on an event
// queue of their own: finding them dispatches none of SDL's events, and
// what is bound through Bind lives on that queue. Destroy every object
// bound here before this.
class TWaylandGlobals {
 public:
  // One round trip on the private queue. Empty (Bind finds nothing) where
  // the connection fails.
  explicit TWaylandGlobals(wl_display* Display);
  ~TWaylandGlobals();
  TWaylandGlobals(const TWaylandGlobals&) = delete;
  TWaylandGlobals& operator=(const TWaylandGlobals&) = delete;

  // The first global of Interface bound at Version, or null where the
  // compositor offers none, or only older versions.
  void* Bind(const wl_interface& Interface, std::uint32_t Version);

 private:
  struct TGlobal {
    std::uint32_t Name;
    std::string Interface;
    std::uint32_t Version;
  };
  static void OnGlobal(void* Data, wl_registry* Registry, std::uint32_t Name, const char* Interface,
                       std::uint32_t Version);
  static void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
  wl_display* FDisplay;
  wl_event_queue* FQueue = nullptr;
  wl_registry* FRegistry = nullptr;
  std::vector<TGlobal> FGlobals;
};

// Makes Window's toplevel a dialog where the compositor takes GNOME's
// gtk_shell1 (mutter): mutter centres a new Wayland toplevel only where it
// is a dialog (on its parent where it has one, else on the monitor), and
// places any other at the first free spot from the top-left corner, its
// size limits and its parent notwithstanding. Call once the window is shown
// (it has its role) and before its first picture, which is when mutter
// places it. Does nothing elsewhere (no such protocol, no Wayland).
void MarkWaylandDialog(SDL_Window* Window);

}  // namespace ui
