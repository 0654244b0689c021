#include "ui/sdl/SdlX11Hints.h"

#include <SDL.h>
#include <SDL_syswm.h>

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

}  // namespace ui
