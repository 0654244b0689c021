// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/sdl/WaylandDisplay.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "gtk-shell-client-protocol.h"

namespace ui {

namespace {

// Splits the comma-separated driver list and drops empty names, so "x11,,wayland" gives {"x11",
// "wayland"} and an empty list gives none.
std::vector<std::string> Split(const std::string& Drivers) {
  std::vector<std::string> Names;
  std::stringstream In(Drivers);
  std::string Name;
  while (std::getline(In, Name, ','))
    if (!Name.empty()) Names.push_back(Name);
  return Names;
}

// Used only by the probe: it sets the bool behind Data once any global is announced as wl_seat,
// and ignores names and versions.
void OnGlobal(void* Data, wl_registry*, uint32_t, const char* Interface, uint32_t) {
  if (std::strcmp(Interface, wl_seat_interface.name) == 0) *static_cast<bool*>(Data) = true;
}

// The listener must supply both callbacks; a global removed during the probe's one round trip
// changes nothing.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

// A null name connects to the compositor the environment names. A registry that cannot be made, or
// a failed round trip, leaves Answered false, and both count as NoCompositor.
TWaylandSeat ProbeWaylandSeat() {
  wl_display* Display = wl_display_connect(nullptr);
  if (!Display) return TWaylandSeat::NoCompositor;
  bool Seat = false;
  wl_registry* Registry = wl_display_get_registry(Display);
  // One round trip: the compositor sends every global in answer to the
  // registry's creation, before it answers the sync.
  bool Answered = false;
  if (Registry) {
    wl_registry_add_listener(Registry, &RegistryListener, &Seat);
    Answered = wl_display_roundtrip(Display) >= 0;
    wl_registry_destroy(Registry);
  }
  wl_display_disconnect(Display);
  if (!Answered) return TWaylandSeat::NoCompositor;
  return Seat ? TWaylandSeat::Seat : TWaylandSeat::NoSeat;
}

// The match ignores case, so "Wayland" or "WAYLAND" counts too.
bool WaylandInDriverList(const std::string& Drivers) {
  for (const std::string& Name : Split(Drivers))
    if (SDL_strcasecmp(Name.c_str(), "wayland") == 0) return true;
  return false;
}

// Keeps the order of the other names and drops empty ones: "wayland,x11" gives "x11", and
// "wayland" alone gives "".
std::string WithoutWayland(const std::string& Drivers) {
  std::string Rest;
  for (const std::string& Name : Split(Drivers)) {
    if (SDL_strcasecmp(Name.c_str(), "wayland") == 0) continue;
    if (!Rest.empty()) Rest += ',';
    Rest += Name;
  }
  return Rest;
}

// wl_display_get_error stays 0 while the connection is healthy and is nonzero once it has failed,
// so a live Wayland window gives false.
bool WaylandConnectionDead(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_WAYLAND) return false;
  return Info.info.wl.display && wl_display_get_error(Info.info.wl.display) != 0;
}

// Inside the class, OnGlobal and OnGlobalRemove name the class's own static callbacks, which
// record every global, not the seat probe's callbacks.
TWaylandGlobals::TWaylandGlobals(wl_display* Display) : FDisplay(Display) {
  static const wl_registry_listener Listener = {OnGlobal, OnGlobalRemove};
  FQueue = wl_display_create_queue(Display);
  // A failure here or below leaves FGlobals empty, so Bind returns null.
  if (!FQueue) return;
  // The registry made on the private queue from the start: a wrapper of the
  // display carries the queue into the request.
  auto* Wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(Display));
  if (!Wrapper) return;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(Wrapper), FQueue);
  FRegistry = wl_display_get_registry(Wrapper);
  wl_proxy_wrapper_destroy(Wrapper);
  if (!FRegistry) return;
  wl_registry_add_listener(FRegistry, &Listener, this);
  // This round trip dispatches only the private queue. A failure drops any half-filled list.
  if (wl_display_roundtrip_queue(Display, FQueue) < 0) FGlobals.clear();
}

// The registry proxy is destroyed before its queue. The flush then sends requests still buffered
// on SDL's connection.
TWaylandGlobals::~TWaylandGlobals() {
  if (FRegistry) wl_registry_destroy(FRegistry);
  wl_display_flush(FDisplay);
  if (FQueue) wl_event_queue_destroy(FQueue);
}

void TWaylandGlobals::OnGlobal(void* Data, wl_registry*, std::uint32_t Name, const char* Interface,
                               std::uint32_t Version) {
  static_cast<TWaylandGlobals*>(Data)->FGlobals.push_back({Name, Interface, Version});
}

// The first global whose name matches and whose advertised version is at least Version is bound at
// Version. For example, version 5 advertised and 1 asked gives a version-1 object.
void* TWaylandGlobals::Bind(const wl_interface& Interface, std::uint32_t Version) {
  for (const TGlobal& G : FGlobals)
    if (G.Interface == Interface.name && G.Version >= Version)
      return wl_registry_bind(FRegistry, G.Name, &Interface, Version);
  return nullptr;
}

// Globals lives only for this call, so Shell and Surface are destroyed before it ends, as the
// class requires.
void MarkWaylandDialog(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_WAYLAND) return;
  TWaylandGlobals Globals(Info.info.wl.display);
  auto* Shell = static_cast<gtk_shell1*>(Globals.Bind(gtk_shell1_interface, 1));
  if (!Shell) return;
  gtk_surface1* Surface = gtk_shell1_get_gtk_surface(Shell, Info.info.wl.surface);
  gtk_surface1_set_modal(Surface);
  // Version 1 has no destructors: the proxies go here, the compositor's
  // objects with the surface and the connection. The state stays.
  gtk_surface1_destroy(Surface);
  gtk_shell1_destroy(Shell);
}

}  // namespace ui
