// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/sdl/SdlX11Hints.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace ui {

void SetNoDecorationHints(SDL_Window* Window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return;
  ::Display* Connection = Info.info.x11.display;
  // Made if missing, unlike SDL's lookup.
  const Atom Hints = XInternAtom(Connection, "_MOTIF_WM_HINTS", False);
  // Flags (the decorations field is given), functions, decorations (none),
  // input mode, status: the layout every window manager reads.
  const long Value[5] = {1L << 1, 0, 0, 0, 0};
  XChangeProperty(Connection, Info.info.x11.window, Hints, Hints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Value), 5);
  XFlush(Connection);
#else
  (void)Window;
#endif
}

void KeepClientAreaInPlace(SDL_Window* Window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return;
  ::Display* Connection = Info.info.x11.display;
  XSizeHints* Hints = XAllocSizeHints();
  if (!Hints) return;
  // The hints SDL has set (its position, later its size limits) stay.
  long Supplied = 0;
  XGetWMNormalHints(Connection, Info.info.x11.window, Hints, &Supplied);
  Hints->flags |= PWinGravity;
  Hints->win_gravity = StaticGravity;
  XSetWMNormalHints(Connection, Info.info.x11.window, Hints);
  XFree(Hints);
  XFlush(Connection);
#else
  (void)Window;
#endif
}

bool OnXwayland(SDL_Window* Window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return false;
  // Xwayland makes the atom its window managers hold a window's drawing
  // with when it starts; a plain X server has none.
  return XInternAtom(Info.info.x11.display, "_XWAYLAND_ALLOW_COMMITS", True) != None;
#else
  (void)Window;
  return false;
#endif
}

void StartFullScreen(SDL_Window* Window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return;
  ::Display* Connection = Info.info.x11.display;
  const ::Window Id = Info.info.x11.window;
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
