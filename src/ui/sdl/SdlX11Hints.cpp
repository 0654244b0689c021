#include "ui/sdl/SdlX11Hints.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <vector>

namespace ui {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// Sets the window's _NET_WM_STATE to States, followed by the states SDL has
// set besides them.
void SetStates(::Display* Connection, ::Window W, const std::vector<Atom>& States) {
  const Atom NetWmState = XInternAtom(Connection, "_NET_WM_STATE", False);
  std::vector<Atom> All = States;
  Atom Type = None;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  if (XGetWindowProperty(Connection, W, NetWmState, 0, 64, False, XA_ATOM, &Type, &Format, &Count, &After, &Data) ==
          Success &&
      Data && Format == 32)
    for (unsigned long I = 0; I < Count; ++I) {
      const Atom State = reinterpret_cast<Atom*>(Data)[I];
      if (std::find(All.begin(), All.end(), State) == All.end()) All.push_back(State);
    }
  if (Data) XFree(Data);
  XChangeProperty(Connection, W, NetWmState, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(All.data()), int(All.size()));
}

}  // namespace
#endif

void SetWindowManagerHints(SDL_Window* Window, bool NoDecorations, bool OnTop) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return;
  ::Display* Connection = Info.info.x11.display;
  const ::Window W = Info.info.x11.window;
  if (NoDecorations) {
    // Made if missing, unlike SDL's lookup.
    const Atom Hints = XInternAtom(Connection, "_MOTIF_WM_HINTS", False);
    // Flags (the decorations field is given), functions, decorations (none),
    // input mode, status: the layout every window manager reads.
    const long Value[5] = {1L << 1, 0, 0, 0, 0};
    XChangeProperty(Connection, W, Hints, Hints, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(Value), 5);
  }
  if (OnTop) SetStates(Connection, W, {XInternAtom(Connection, "_NET_WM_STATE_ABOVE", False)});
  XFlush(Connection);
#else
  (void)Window;
  (void)NoDecorations;
  (void)OnTop;
#endif
}

}  // namespace ui
