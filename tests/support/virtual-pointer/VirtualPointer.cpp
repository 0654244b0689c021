// SPDX-License-Identifier: GPL-2.0-or-later
// A pointer for a wlroots compositor that has no input device (sway run
// headless): a client of the virtual-pointer protocol
// (zwlr_virtual_pointer_unstable_v1), which adds a pointer to the
// compositor's seat for as long as it runs, as plugging in a mouse would.
//
// Reads commands from standard input, one a line, and answers each with
// "ok" once the compositor has taken it (or "error"):
//   move X Y W H    the pointer to (X, Y) of a layout W x H pixels
//   press | release the left button
// Ends at the end of its input. Built for the tests only.
//
// The protocol's two interfaces are written out here as wayland-scanner
// would make them from the protocol's description, which Debian 12 does not
// package.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

const wl_interface* NoTypes[8] = {};
extern const wl_interface PointerInterface;
const wl_interface* CreateTypes[] = {&wl_seat_interface, &PointerInterface};

// zwlr_virtual_pointer_manager_v1, version 1: create_virtual_pointer and
// destroy.
const wl_message ManagerRequests[] = {
    {"create_virtual_pointer", "?on", CreateTypes},
    {"destroy", "", NoTypes},
};
const wl_interface ManagerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, ManagerRequests, 0, nullptr};

// zwlr_virtual_pointer_v1, version 1.
const wl_message PointerRequests[] = {
    {"motion", "uff", NoTypes},   {"motion_absolute", "uuuuu", NoTypes},
    {"button", "uuu", NoTypes},   {"axis", "uuf", NoTypes},
    {"frame", "", NoTypes},       {"axis_source", "u", NoTypes},
    {"axis_stop", "uu", NoTypes}, {"axis_discrete", "uufi", NoTypes},
    {"destroy", "", NoTypes},
};
const wl_interface PointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, PointerRequests, 0, nullptr};

enum { MotionAbsolute = 1, Button = 2, Frame = 4, Destroy = 8 };

struct TGlobals {
  wl_seat* Seat = nullptr;
  wl_proxy* Manager = nullptr;
};

void OnGlobal(void* Data, wl_registry* Registry, uint32_t Name, const char* Interface, uint32_t) {
  auto* G = static_cast<TGlobals*>(Data);
  if (std::strcmp(Interface, wl_seat_interface.name) == 0 && !G->Seat)
    G->Seat = static_cast<wl_seat*>(wl_registry_bind(Registry, Name, &wl_seat_interface, 1));
  if (std::strcmp(Interface, ManagerInterface.name) == 0)
    G->Manager = static_cast<wl_proxy*>(wl_registry_bind(Registry, Name, &ManagerInterface, 1));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener Listener = {OnGlobal, OnGlobalRemove};

uint32_t NowMs() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return uint32_t(T.tv_sec * 1000 + T.tv_nsec / 1000000);
}

}  // namespace

int main() {
  wl_display* Display = wl_display_connect(nullptr);
  if (!Display) {
    std::fprintf(stderr, "no compositor\n");
    return 1;
  }
  TGlobals G;
  wl_registry* Registry = wl_display_get_registry(Display);
  wl_registry_add_listener(Registry, &Listener, &G);
  wl_display_roundtrip(Display);
  if (!G.Manager) {
    std::fprintf(stderr, "the compositor has no virtual pointer\n");
    return 1;
  }
  wl_proxy* Pointer = wl_proxy_marshal_constructor(G.Manager, 0, &PointerInterface,
                                                   static_cast<wl_proxy*>(static_cast<void*>(G.Seat)), nullptr);
  wl_display_roundtrip(Display);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("ready\n");
  char Line[128];
  while (std::fgets(Line, sizeof Line, stdin)) {
    unsigned X = 0, Y = 0, W = 0, H = 0;
    if (std::sscanf(Line, "move %u %u %u %u", &X, &Y, &W, &H) == 4)
      wl_proxy_marshal(Pointer, MotionAbsolute, NowMs(), X, Y, W, H);
    else if (std::strncmp(Line, "press", 5) == 0)
      wl_proxy_marshal(Pointer, Button, NowMs(), uint32_t(BTN_LEFT), uint32_t(WL_POINTER_BUTTON_STATE_PRESSED));
    else if (std::strncmp(Line, "release", 7) == 0)
      wl_proxy_marshal(Pointer, Button, NowMs(), uint32_t(BTN_LEFT), uint32_t(WL_POINTER_BUTTON_STATE_RELEASED));
    else
      continue;
    wl_proxy_marshal(Pointer, Frame);
    std::printf(wl_display_roundtrip(Display) >= 0 ? "ok\n" : "error\n");
  }
  wl_proxy_marshal(Pointer, Destroy);
  wl_proxy_destroy(Pointer);
  wl_display_roundtrip(Display);
  wl_display_disconnect(Display);
  return 0;
}
