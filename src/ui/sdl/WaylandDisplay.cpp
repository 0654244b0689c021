// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/sdl/WaylandDisplay.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <cstring>
#include <sstream>
#include <vector>

namespace ui {

namespace {

std::vector<std::string> Split(const std::string& Drivers) {
  std::vector<std::string> Names;
  std::stringstream In(Drivers);
  std::string Name;
  while (std::getline(In, Name, ','))
    if (!Name.empty()) Names.push_back(Name);
  return Names;
}

void OnGlobal(void* Data, wl_registry*, uint32_t, const char* Interface, uint32_t) {
  if (std::strcmp(Interface, wl_seat_interface.name) == 0) *static_cast<bool*>(Data) = true;
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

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

bool WaylandInDriverList(const std::string& Drivers) {
  for (const std::string& Name : Split(Drivers))
    if (SDL_strcasecmp(Name.c_str(), "wayland") == 0) return true;
  return false;
}

std::string WithoutWayland(const std::string& Drivers) {
  std::string Rest;
  for (const std::string& Name : Split(Drivers)) {
    if (SDL_strcasecmp(Name.c_str(), "wayland") == 0) continue;
    if (!Rest.empty()) Rest += ',';
    Rest += Name;
  }
  return Rest;
}

bool WaylandConnectionDead(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_WAYLAND) return false;
  return Info.info.wl.display && wl_display_get_error(Info.info.wl.display) != 0;
}

}  // namespace ui
