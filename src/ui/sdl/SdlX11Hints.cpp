// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/sdl/SdlX11Hints.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace ui {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The X11 connection and window behind Window; false on other window
// systems (Wayland, say), where the callers do nothing.
bool X11WindowOf(SDL_Window* Window, ::Display*& Connection, ::Window& Id) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return false;
  Connection = Info.info.x11.display;
  Id = Info.info.x11.window;
  return true;
}

}  // namespace
#endif

void SetNoDecorationHints(SDL_Window* Window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  ::Display* Connection = nullptr;
  ::Window Id = 0;
  if (!X11WindowOf(Window, Connection, Id)) return;
  // Made if missing, unlike SDL's lookup.
  const Atom Hints = XInternAtom(Connection, "_MOTIF_WM_HINTS", False);
  // Flags (the decorations field is given), functions, decorations (none),
  // input mode, status: the layout every window manager reads.
  const long Value[5] = {1L << 1, 0, 0, 0, 0};
  XChangeProperty(Connection, Id, Hints, Hints, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(Value), 5);
  XFlush(Connection);
#else
  (void)Window;
#endif
}

void KeepClientAreaInPlace(SDL_Window* Window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  ::Display* Connection = nullptr;
  ::Window Id = 0;
  if (!X11WindowOf(Window, Connection, Id)) return;
  XSizeHints* Hints = XAllocSizeHints();
  if (!Hints) return;
  // The hints SDL has set (its position, later its size limits) stay.
  long Supplied = 0;
  XGetWMNormalHints(Connection, Id, Hints, &Supplied);
  Hints->flags |= PWinGravity;
  Hints->win_gravity = StaticGravity;
  XSetWMNormalHints(Connection, Id, Hints);
  XFree(Hints);
  XFlush(Connection);
#else
  (void)Window;
#endif
}

bool OnXwayland(SDL_Window* Window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  ::Display* Connection = nullptr;
  ::Window Id = 0;
  if (!X11WindowOf(Window, Connection, Id)) return false;
  // Xwayland makes the atom its window managers hold a window's drawing
  // with when it starts; a plain X server has none.
  return XInternAtom(Connection, "_XWAYLAND_ALLOW_COMMITS", True) != None;
#else
  (void)Window;
  return false;
#endif
}

void StartFullScreen(SDL_Window* Window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  ::Display* Connection = nullptr;
  ::Window Id = 0;
  if (!X11WindowOf(Window, Connection, Id)) return;
  const Atom State = XInternAtom(Connection, "_NET_WM_STATE", False);
  const Atom FullScreen = XInternAtom(Connection, "_NET_WM_STATE_FULLSCREEN", False);
  // The states SDL has put there (above) stay.
  Atom Type = None;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  bool Present = false;
  if (XGetWindowProperty(Connection, Id, State, 0, 32, False, XA_ATOM, &Type, &Format, &Count, &After, &Data) ==
          Success &&
      Data && Format == 32)
    for (unsigned long I = 0; I < Count; ++I) Present = Present || reinterpret_cast<Atom*>(Data)[I] == FullScreen;
  if (Data) XFree(Data);
  if (!Present)
    XChangeProperty(Connection, Id, State, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&FullScreen), 1);
  XFlush(Connection);
#else
  (void)Window;
#endif
}

}  // namespace ui
