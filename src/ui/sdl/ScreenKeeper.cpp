// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/sdl/ScreenKeeper.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdint>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/extensions/scrnsaver.h>
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client.h>

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "ui/sdl/WaylandDisplay.h"
#endif

namespace ui {

void SetScreenKeeperHints() {
  // SDL's idle-service inhibit carries these; its defaults name someone
  // else ("My SDL application", "Playing a game").
  SDL_SetHint(SDL_HINT_APP_NAME, "Corvelle Player");
  SDL_SetHint(SDL_HINT_SCREENSAVER_INHIBIT_ACTIVITY_NAME, "Presenting a video");
  // SDL would take the inhibit as its video starts and hold it until it
  // quits; the keeper takes it with the main window instead.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The X server's saver suspended for this client. The server counts
// suspensions per client, so SDL's own (taken on the same connection where
// it found no idle service) and this one stand side by side. The server
// runs one timer for the saver and the DPMS levels and does not set it
// while any client holds a suspension: both stay off.
struct TScreenKeeper::TX11Hold {
  ::Display* Connection = nullptr;
  // The xscreensaver daemon's window, as last found; None for none.
  ::Window Saver = None;
  // xscreensaver's names: its window's and the root's properties, its
  // command messages and the command that counts as activity.
  Atom VersionAtom = None;
  Atom StatusAtom = None;
  Atom CommandAtom = None;
  Atom DeactivateAtom = None;

  static std::unique_ptr<TX11Hold> Take(::Display* Connection) {
    int Event = 0, Error = 0, Major = 0, Minor = 0;
    // The suspension came with version 1.1 of the extension.
    if (!XScreenSaverQueryExtension(Connection, &Event, &Error) ||
        !XScreenSaverQueryVersion(Connection, &Major, &Minor) || Major < 1 || (Major == 1 && Minor < 1))
      return nullptr;
    auto Hold = std::make_unique<TX11Hold>();
    Hold->Connection = Connection;
    char VersionName[] = "_SCREENSAVER_VERSION", StatusName[] = "_SCREENSAVER_STATUS", CommandName[] = "SCREENSAVER",
         DeactivateName[] = "DEACTIVATE";
    char* Names[] = {VersionName, StatusName, CommandName, DeactivateName};
    Atom Atoms[4] = {None, None, None, None};
    // One round trip for all four.
    XInternAtoms(Connection, Names, 4, False, Atoms);
    Hold->VersionAtom = Atoms[0];
    Hold->StatusAtom = Atoms[1];
    Hold->CommandAtom = Atoms[2];
    Hold->DeactivateAtom = Atoms[3];
    XScreenSaverSuspend(Connection, True);
    // A saver already running when the presentation starts goes off.
    Hold->Beat();
    return Hold;
  }

  // Whether W carries the property Name.
  bool Has(::Window W, Atom Name) {
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    // A window gone meanwhile gives a BadWindow, which the backend's error
    // handler ignores (ui/sdl/X11Errors.h), and no property.
    const bool Found = XGetWindowProperty(Connection, W, Name, 0, 1, False, AnyPropertyType, &Type, &Format, &Count,
                                          &After, &Data) == Success &&
                       Type != None;
    if (Data) XFree(Data);
    return Found;
  }

  // xscreensaver's window, where it runs: a child of the root that names
  // the daemon's version. The daemon keeps its status on the root, so that
  // without one a single request tells.
  ::Window FindSaver() {
    if (Saver != None && Has(Saver, VersionAtom)) return Saver;
    Saver = None;
    const ::Window TheRoot = DefaultRootWindow(Connection);
    if (!Has(TheRoot, StatusAtom)) return None;
    ::Window Root = None, Parent = None, *Children = nullptr;
    unsigned Count = 0;
    if (XQueryTree(Connection, TheRoot, &Root, &Parent, &Children, &Count)) {
      for (unsigned I = 0; I < Count && Saver == None; ++I)
        if (Has(Children[I], VersionAtom)) Saver = Children[I];
    }
    if (Children) XFree(Children);
    return Saver;
  }

  void Beat() {
    XResetScreenSaver(Connection);
    // What `xscreensaver-command -deactivate` sends: it counts as activity,
    // and unblanks a screen blanked already.
    if (const ::Window W = FindSaver(); W != None) {
      XEvent Event{};
      Event.xclient.type = ClientMessage;
      Event.xclient.display = Connection;
      Event.xclient.window = W;
      Event.xclient.message_type = CommandAtom;
      Event.xclient.format = 32;
      Event.xclient.data.l[0] = long(DeactivateAtom);
      XSendEvent(Connection, W, False, 0, &Event);
    }
    XFlush(Connection);
  }

  ~TX11Hold() {
    XScreenSaverSuspend(Connection, False);
    XFlush(Connection);
  }
};
#else
struct TScreenKeeper::TX11Hold {};
#endif

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
// An idle inhibitor on the window's surface, bound on a queue of its own
// (TWaylandGlobals), so that finding the compositor's manager dispatches
// none of SDL's events. Teardown order: the inhibitor, the manager, the
// queue.
struct TScreenKeeper::TWaylandHold {
  std::unique_ptr<TWaylandGlobals> Globals;
  zwp_idle_inhibit_manager_v1* Manager = nullptr;
  zwp_idle_inhibitor_v1* Inhibitor = nullptr;

  static std::unique_ptr<TWaylandHold> Take(wl_display* Display, wl_surface* Surface) {
    auto Hold = std::make_unique<TWaylandHold>();
    Hold->Globals = std::make_unique<TWaylandGlobals>(Display);
    Hold->Manager =
        static_cast<zwp_idle_inhibit_manager_v1*>(Hold->Globals->Bind(zwp_idle_inhibit_manager_v1_interface, 1));
    if (!Hold->Manager) return nullptr;
    Hold->Inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(Hold->Manager, Surface);
    wl_display_flush(Display);
    return Hold;
  }

  ~TWaylandHold() {
    if (Inhibitor) zwp_idle_inhibitor_v1_destroy(Inhibitor);
    if (Manager) zwp_idle_inhibit_manager_v1_destroy(Manager);
  }
};
#else
struct TScreenKeeper::TWaylandHold {};
#endif

TScreenKeeper::TScreenKeeper(SDL_Window* Window) {
  // SDL first: the idle service where the session bus has one, else its own
  // fallback for the window system.
  SDL_DisableScreenSaver();
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &Info)) return;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (Info.subsystem == SDL_SYSWM_X11) {
    FX11 = TX11Hold::Take(Info.info.x11.display);
    FNextBeat = SDL_GetTicks64() + BeatMs;
  }
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  if (Info.subsystem == SDL_SYSWM_WAYLAND) FWayland = TWaylandHold::Take(Info.info.wl.display, Info.info.wl.surface);
#endif
}

int TScreenKeeper::Beat(int TimeoutMs) {
  if (!FX11) return TimeoutMs;
  const Uint64 Now = SDL_GetTicks64();
  if (Now >= FNextBeat) {
    FX11->Beat();
    FNextBeat = Now + BeatMs;
  }
  const int Left = int(FNextBeat - Now);
  return TimeoutMs < 0 ? Left : std::min(TimeoutMs, Left);
}

TScreenKeeper::~TScreenKeeper() {
  FWayland.reset();
  FX11.reset();
  SDL_EnableScreenSaver();
}

}  // namespace ui
