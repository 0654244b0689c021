// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/sdl/X11Errors.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <atomic>

#include "ui/sdl/DisplayLoss.h"

namespace ui {

namespace {

using TErrorHandler = int (*)(Display*, XErrorEvent*);
using TSetErrorHandler = TErrorHandler (*)(TErrorHandler);
using TIoErrorHandler = int (*)(Display*);
using TSetIoErrorHandler = TIoErrorHandler (*)(TIoErrorHandler);
using TGetWindowAttributes = Status (*)(Display*, Window, XWindowAttributes*);

void* Library = nullptr;
TErrorHandler Previous = nullptr;
std::atomic<unsigned long> MainWindow{0};
std::atomic<bool> MainWindowLost{false};
std::atomic<bool> TearingDown{false};

int OnError(Display* Connection, XErrorEvent* Error) {
  if (TearingDown) return 0;
  const bool Gone = Error->error_code == BadWindow || Error->error_code == BadDrawable;
  if (Gone) {
    if (Error->resourceid == MainWindow.load()) MainWindowLost = true;
    return 0;
  }
  // Focus asked for a window the window manager has not made viewable yet:
  // the window manager gives it instead.
  if (Error->error_code == BadMatch && Error->request_code == X_SetInputFocus) return 0;
  return Previous ? Previous(Connection, Error) : 0;
}

// The connection is broken: the X server ended (Xwayland with its
// compositor) or closed it. Xlib ends the process once this returns, with
// status 1; the program's own end comes first.
int OnIoError(Display*) {
  DisplayLost();
}

}  // namespace

void WatchX11Errors() {
  TearingDown = false;
  MainWindow = 0;
  MainWindowLost = false;
  // Installed before SDL starts, into the X library SDL then finds loaded:
  // SDL puts its own handler in front, which passes errors on to this one,
  // and puts this one back when it quits, before it closes its connections,
  // whose last errors come then. The library stays loaded for the handler.
  if (!Library) Library = dlopen("libX11.so.6", RTLD_LAZY);
  if (!Library) return;
  static const bool Installed = [] {
    auto Set = reinterpret_cast<TSetErrorHandler>(dlsym(Library, "XSetErrorHandler"));
    if (!Set) return false;
    Previous = Set(OnError);
    if (auto SetIo = reinterpret_cast<TSetIoErrorHandler>(dlsym(Library, "XSetIOErrorHandler"))) SetIo(OnIoError);
    return true;
  }();
  (void)Installed;
}

void SetX11MainWindow(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  const bool X11 = Window && SDL_GetWindowWMInfo(Window, &Info) && Info.subsystem == SDL_SYSWM_X11;
  MainWindow = X11 ? Info.info.x11.window : 0;
  MainWindowLost = false;
}

bool X11WindowGone(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!Library || !Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return false;
  auto Get = reinterpret_cast<TGetWindowAttributes>(dlsym(Library, "XGetWindowAttributes"));
  XWindowAttributes Attributes;
  // A round trip: a BadWindow comes back (to the handler) before it returns.
  return Get && Get(Info.info.x11.display, Info.info.x11.window, &Attributes) == 0;
}

bool TakeX11MainWindowLost() {
  return MainWindowLost.exchange(false);
}

void SetX11TearingDown(bool On) {
  TearingDown = On;
}

}  // namespace ui
