// SPDX-License-Identifier: GPL-2.0-or-later
// The programs of a real desktop, started by a test on its own X server: a
// window manager, a panel that reserves the bottom of the screen, later
// windows, a sound server, and Xorg with several monitors; and what the X
// server says about a window.
//
// Every program runs in a process group of its own with a private, fresh
// HOME (nothing of the user's desktop settings is read or written), and the
// whole group ends with the object that started it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/Xvfb.h"

struct _XDisplay;

namespace test {

// Polls Condition every 50 ms until it holds or Timeout passes; returns
// whether it held.
bool WaitUntil(const std::function<bool()>& Condition, std::chrono::milliseconds Timeout);

class TDesktopProgram {
 public:
  // Starts Argv (Argv[0] looked up on the PATH) on Display with the Extra
  // "NAME=value" variables. Throws std::runtime_error when it cannot start.
  TDesktopProgram(const std::vector<std::string>& Argv, const std::string& Display,
                  const std::vector<std::string>& Extra = {});
  // Ends the process group (SIGTERM, then SIGKILL) and removes the HOME.
  ~TDesktopProgram();
  TDesktopProgram(const TDesktopProgram&) = delete;
  TDesktopProgram& operator=(const TDesktopProgram&) = delete;

  bool Running();
  // What it wrote to standard output and standard error.
  std::string Log() const;
  const std::string& Home() const { return FHome; }

 private:
  pid_t FPid = -1;
  bool FReaped = false;
  std::string FHome;
  std::string FLogPath;
};

enum class TWindowManagerKind { Openbox, Xfwm4 };
const char* WindowManagerName(TWindowManagerKind Kind);
// Whether its program is installed.
bool WindowManagerInstalled(TWindowManagerKind Kind);

// A window manager managing Display. xfwm4 keeps its settings in xfconf,
// reached over a session bus: it gets a private one for its life.
class TWindowManager {
 public:
  // Returns once the manager has taken the screen (it names its check
  // window on the root, as EWMH asks); throws std::runtime_error, with its
  // log, when it has not within 20 s.
  TWindowManager(TWindowManagerKind Kind, const std::string& Display);
  std::string Log() const { return FProgram->Log(); }

 private:
  std::unique_ptr<TDesktopProgram> FProgram;
};

// A panel of our own along the bottom of the screen: a dock window Height
// pixels high, red, that reserves its strip with _NET_WM_STRUT_PARTIAL as
// desktop panels do.
class TStrutPanel {
 public:
  TStrutPanel(const std::string& Display, int ScreenWidth, int ScreenHeight, int Height = 30);
  ~TStrutPanel();
  TStrutPanel(const TStrutPanel&) = delete;
  TStrutPanel& operator=(const TStrutPanel&) = delete;
  unsigned long Id() const { return FWindow; }

 private:
  ::_XDisplay* FConnection = nullptr;
  unsigned long FWindow = 0;
};

// A top-level client window as the X server has it.
struct TClientWindow {
  bool Exists = false;
  bool Viewable = false;
  // The client area on the root, in pixels.
  int X = 0, Y = 0, Width = 0, Height = 0;
  // _NET_FRAME_EXTENTS (left, right, top, bottom) as the window manager set
  // it; empty when it set none.
  std::vector<long> FrameExtents;
  // The atoms of _NET_WM_STATE, by name.
  std::vector<std::string> States;
  bool HasState(const std::string& Name) const;
};
TClientWindow DescribeWindow(const std::string& Display, unsigned long Window);
// Whether the top-level window holding Upper lies above the one holding
// Lower in the root's stacking order (frames count as their clients).
bool StackedAbove(const std::string& Display, unsigned long Upper, unsigned long Lower);
// The window that has the keyboard focus; 0 for none.
unsigned long FocusedWindow(const std::string& Display);

enum class TSoundServerKind { PulseAudio, PipeWire };
const char* SoundServerName(TSoundServerKind Kind);
// Whether its programs are installed.
bool SoundServerInstalled(TSoundServerKind Kind);

// A sound server private to the test with a sink that plays to nowhere:
// PulseAudio with a null sink, or PipeWire with its session manager and its
// PulseAudio service (on a private session bus), in a runtime folder of its
// own.
class TSoundServer {
 public:
  // Returns once the server answers PulseAudio's protocol; throws
  // std::runtime_error, with its log, when it does not within 10 s.
  explicit TSoundServer(TSoundServerKind Kind);
  ~TSoundServer();
  TSoundServer(const TSoundServer&) = delete;
  TSoundServer& operator=(const TSoundServer&) = delete;
  // The variables that lead a client to this server.
  std::vector<std::string> ClientEnvironment() const;
  // "pactl list sink-inputs" against this server.
  std::string SinkInputs() const;
  std::string Log() const { return FProgram->Log(); }

 private:
  std::string FFolder;
  std::string FAddress;
  std::unique_ptr<TDesktopProgram> FProgram;
};

// One monitor of a TXorgDummy, in root-window pixels.
struct TMonitor {
  int X, Y, Width, Height;
  bool Primary;
};

// Xorg with the dummy video driver, its monitors set with xrandr. The screen
// is the smallest that holds them all.
class TXorgDummy {
 public:
  // Throws std::runtime_error, with the server's log or xrandr's answer,
  // when the server does not start or the monitors cannot be set.
  explicit TXorgDummy(const std::vector<TMonitor>& Monitors);
  ~TXorgDummy();
  const std::string& Display() const { return FServer->Display(); }
  int Width() const { return FServer->Width(); }
  int Height() const { return FServer->Height(); }
  // What "xrandr --listmonitors" says.
  std::string Monitors() const;

 private:
  std::string FFolder;
  std::unique_ptr<TXvfb> FServer;
};

}  // namespace test
