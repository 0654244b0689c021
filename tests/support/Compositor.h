// SPDX-License-Identifier: GPL-2.0-or-later
// A real Wayland compositor for a test, from Debian's packages, run headless
// (or, for cage, weston with a seat and nested mutter, as a window on a
// private Xvfb, through its X11 backend, which gives it the X server's
// keyboard and pointer), with Xwayland where the compositor offers it.
//
// Each runs in a process group of its own, in a runtime folder of its own
// (XDG_RUNTIME_DIR, also its HOME), and ends with the object. Some refuse to
// run as root (cage): as root the compositor and its clients run as the
// user "nobody" (ClientsAsNobody), made so in the child before the exec, so
// that SIGTERM reaches the compositor itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/ScreenGrab.h"
#include "support/Xvfb.h"

namespace test {

enum class TCompositorKind {
  Sway,  // sway 1.7, headless wlroots with the pixman renderer
  // weston 10 on an Xvfb of the same size (its X11 backend: a seat with the
  // X server's keyboard and pointer), its desktop shell (a panel at the top)
  WestonDesktop,
  WestonKiosk,     // the same, its kiosk shell
  WestonHeadless,  // weston 10 headless, its kiosk shell: no seat at all
  Cage,            // cage on an Xvfb of the same size
  // mutter 43 headless with a virtual monitor, on a private session bus,
  // without Xwayland
  Mutter,
  // mutter 43 nested: its output a window on an Xvfb of the same size, on
  // a private session bus, with Xwayland where asked
  MutterNested,
};

const char* CompositorName(TCompositorKind Kind);

// Why the compositor cannot run here ("" when it can): a program missing,
// or no user to run it as.
std::string CompositorMissing(TCompositorKind Kind);

class TCompositor {
 public:
  // Starts the compositor with one output of Width x Height and, with
  // Xwayland, its X server. Returns once clients can connect (and the X
  // server's display is known); throws std::runtime_error, with its log,
  // when it does not come up within 20 s.
  TCompositor(TCompositorKind Kind, int Width, int Height, bool Xwayland = true);
  // Ends its process group (SIGTERM, then SIGKILL) and removes its folder.
  ~TCompositor();
  TCompositor(const TCompositor&) = delete;
  TCompositor& operator=(const TCompositor&) = delete;

  TCompositorKind Kind() const { return FKind; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // The variables a native client needs: WAYLAND_DISPLAY, XDG_RUNTIME_DIR,
  // and SDL_VIDEODRIVER=wayland when Native, for the player; without Native
  // the player takes SDL's first choice, X11, on Xwayland.
  std::vector<std::string> ClientEnvironment(bool Native) const;
  // Xwayland's display, e.g. ":3"; empty without Xwayland.
  const std::string& XDisplay() const { return FXDisplay; }
  // Whether clients must run as "nobody" to reach the compositor.
  bool ClientsAsNobody() const { return FAsNobody; }
  // The X server cage, weston or nested mutter runs on as a window, for
  // input and grabs; null for the others.
  const TXvfb* Host() const { return FHost.get(); }
  // Whether Pixel (0xRRGGBB) is one the output shows where no window covers
  // it: weston's background or panel, of colours set for the test that no
  // window of the player has; one of nested mutter's background, a dark
  // blue with a vignette, as its output showed it before any window. False
  // elsewhere.
  bool ShowsNoWindow(std::uint32_t Pixel) const;

  // Kills the compositor outright, as a crash would (with its whole
  // process group: its Xwayland, its session bus), and waits for it.
  void Kill();
  bool Running();
  std::string Log() const;

  // sway: what `swaymsg` answers to Args; empty when it fails.
  std::string Swaymsg(const std::vector<std::string>& Args) const;
  // sway: the window titled Title as sway has it.
  struct TSwayWindow {
    bool Found = false;
    int X = 0, Y = 0, Width = 0, Height = 0;  // its rectangle, decorations included
    int ContentY = 0;                         // where its content starts
    std::string Border;                       // "none", "csd", "pixel", "normal"
    bool FullScreen = false;
    bool Floating = false;
  };
  TSwayWindow SwayWindow(const std::string& Title) const;
  // What the output shows: grim on wlroots' compositors (sway, cage), the
  // X server it runs on for weston with a seat and nested mutter; an empty
  // image elsewhere.
  TScreenImage Screenshot() const;
  // A key through the virtual-keyboard protocol (wtype), e.g. "Escape",
  // from a keyboard that comes for it.
  int Key(const std::string& Name) const;
  // sway: the pointer, a virtual one that the compositor's seat has for the
  // compositor's life (headless, it has no input device of its own). Each
  // returns once the compositor has taken it.
  bool PointerTo(int X, int Y);
  bool Click(int X, int Y);

 private:
  void Start(const std::vector<std::string>& Argv, const std::vector<std::string>& Env);
  void Stop();
  std::string WaitForFile(const std::string& Name, std::chrono::milliseconds Timeout);
  // Runs a client tool against the compositor, as the compositor's user.
  int RunClient(const std::string& Program, const std::vector<std::string>& Args, std::string* Output) const;

  TCompositorKind FKind;
  int FWidth, FHeight;
  bool FAsNobody = false;
  std::unique_ptr<TXvfb> FHost;
  std::string FFolder;
  std::string FLogPath;
  std::string FSocket;
  std::string FXDisplay;
  pid_t FPid = -1;
  bool FReaped = false;
  // The virtual pointer's process and its command and answer pipes.
  pid_t FPointerPid = -1;
  int FPointerIn = -1;
  std::FILE* FPointerOut = nullptr;
  bool PointerCommand(const std::string& Line);
  void StartPointer();
  // weston on an X server: its pointer brought to where the X pointer is.
  void SyncPointer();
  // Runs the shell script at Path as the compositor's user, on Xwayland.
  void RunAsCompositorUser(const std::string& Path);
  // Waits until the host X server shows the compositor's output drawn and
  // still, with no window, and takes its colours (FNoWindowColours).
  void AwaitEmptyOutput();
  std::unordered_set<std::uint32_t> FNoWindowColours;
};

}  // namespace test
