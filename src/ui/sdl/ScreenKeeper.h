// SPDX-License-Identifier: GPL-2.0-or-later
// Keeps the screen on while the program's main window is open: no screen
// saver, blanking, display power-down or idle lock starts, by every means
// the session offers at once.
//
// - The session bus's idle service (org.freedesktop.ScreenSaver), through
//   SDL, in the program's own name: "Corvelle Player", "Presenting a video"
//   (SetScreenKeeperHints). Desktops list it under that name.
// - On X11, the X server's own saver and its display power levels (DPMS):
//   the MIT-SCREEN-SAVER extension's suspension, held on SDL's connection.
//   SDL takes it only where it found no idle service; the server's timers
//   would then still blank the screen. The suspension belongs to the
//   connection: the server drops it when the program ends however it ends
//   (killed included), and nothing of the server's settings is changed.
//   Every few seconds (Beat) the server's idle time is reset, for the
//   idle watchers that read it, and a running xscreensaver is told to stay
//   off (its -deactivate command): xscreensaver reads neither the server's
//   saver nor, for timeouts shorter than the 50-s heartbeat of its bus
//   service, the bus's inhibit.
// - On Wayland, the compositor's idle-inhibit protocol on the window's
//   surface. SDL speaks it only where it found no idle service; compositors
//   that read no bus (sway, labwc, ...) would then blank.
//
// Where a means is missing (no bus, no extension, no protocol) it is left
// out silently; nothing is started and nothing is written.
#pragma once

#include <cstdint>
#include <memory>

struct SDL_Window;

namespace ui {

// Names the program and the reason in SDL's inhibit, and keeps SDL from
// taking it on its own when its video starts (it would hold the screen on
// for as long as SDL runs, a box with no window included). Call before
// SDL_Init.
void SetScreenKeeperHints();

// Holds the screen on from construction to destruction. Destroy it before
// the window: the idle inhibitor belongs to the window's surface.
class TScreenKeeper {
 public:
  explicit TScreenKeeper(SDL_Window* Window);
  ~TScreenKeeper();
  TScreenKeeper(const TScreenKeeper&) = delete;
  TScreenKeeper& operator=(const TScreenKeeper&) = delete;

  // Call whenever the program is about to wait for events: repeats what
  // must be repeated when it is due, and returns TimeoutMs (-1 for no
  // limit) shortened to the time left until it is due next.
  int Beat(int TimeoutMs);

  // How often the X11 hold repeats itself: shorter than any idle timeout
  // a presentation machine sensibly sets.
  static constexpr int BeatMs = 5000;

 private:
  struct TX11Hold;
  struct TWaylandHold;
  std::unique_ptr<TX11Hold> FX11;
  std::unique_ptr<TWaylandHold> FWayland;
  // SDL's milliseconds when the X11 hold is next repeated.
  std::uint64_t FNextBeat = 0;
};

}  // namespace ui
