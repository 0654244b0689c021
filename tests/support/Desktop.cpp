// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/Files.h"
#include "support/Process.h"

namespace test {

using namespace std::chrono_literals;

namespace {

// Uses TMPDIR when it is set and not empty, else /tmp; mkdtemp replaces the XXXXXX in place and
// creates the folder, so the prefix "sound" gives something like /tmp/sound-Ab12Cd. Throws when
// the folder cannot be made.
std::string MakeTempFolder(const char* Prefix) {
  const char* TmpDir = std::getenv("TMPDIR");
  std::string Template = std::string(TmpDir && *TmpDir ? TmpDir : "/tmp") + "/" + Prefix + "-XXXXXX";
  if (!mkdtemp(Template.data())) throw std::runtime_error("cannot make a temporary folder");
  return Template;
}

// Errors are ignored, and an empty path is skipped, so cleanup after a folder that was never made
// does nothing.
void RemoveFolder(const std::string& Path) {
  std::error_code Ignored;
  if (!Path.empty()) std::filesystem::remove_all(Path, Ignored);
}

// The root's _NET_SUPPORTING_WM_CHECK names a window that names itself.
bool WindowManagerRuns(const std::string& DisplayName) {
  ::Display* D = XOpenDisplay(DisplayName.c_str());
  // A display that cannot be opened counts as no window manager.
  if (!D) return false;
  const Atom Check = XInternAtom(D, "_NET_SUPPORTING_WM_CHECK", False);
  // Reads the single window id held in the check property of W; None when the property is absent,
  // is not one 32-bit window, or cannot be read.
  const auto Read = [&](Window W) -> Window {
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    Window Result = None;
    if (XGetWindowProperty(D, W, Check, 0, 1, False, XA_WINDOW, &Type, &Format, &Count, &After, &Data) == Success &&
        Data && Count == 1 && Format == 32)
      Result = Window(reinterpret_cast<unsigned long*>(Data)[0]);
    if (Data) XFree(Data);
    return Result;
  };
  // A check window gone meanwhile is an error the default handler would
  // end the test for.
  XErrorHandler Previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  const Window Child = Read(DefaultRootWindow(D));
  // The root's property must name a child that names itself; a property left behind by a window
  // manager that has exited points to a window that is gone or does not name itself, and that
  // counts as not running.
  const bool Runs = Child != None && Read(Child) == Child;
  // Flushes the requests so that any error they cause arrives while the silent handler is still
  // installed.
  XSync(D, False);
  XSetErrorHandler(Previous);
  XCloseDisplay(D);
  return Runs;
}

// Reads up to 64 items of a 32-bit property; Xlib hands format-32 data back as one long per item,
// hence the long pointer. Returns an empty vector when the property is absent or has another
// format.
std::vector<long> LongsOf(::Display* D, Window W, const char* Name, Atom Type) {
  std::vector<long> Values;
  Atom Got = None;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  if (XGetWindowProperty(D, W, XInternAtom(D, Name, False), 0, 64, False, Type, &Got, &Format, &Count, &After, &Data) ==
          Success &&
      Data && Format == 32)
    Values.assign(reinterpret_cast<long*>(Data), reinterpret_cast<long*>(Data) + Count);
  if (Data) XFree(Data);
  return Values;
}

}  // namespace

// Polls every 50 ms and tests the condition before the deadline, so a condition already true
// returns true even with a zero timeout; the answer can come up to one sleep after the deadline.
bool WaitUntil(const std::function<bool()>& Condition, std::chrono::milliseconds Timeout) {
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    if (Condition()) return true;
    if (std::chrono::steady_clock::now() >= Deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
}

// ---- TDesktopProgram

TDesktopProgram::TDesktopProgram(const std::vector<std::string>& Argv, const std::string& Display,
                                 const std::vector<std::string>& Extra) {
  // Argv.at(0) throws std::out_of_range for an empty Argv before anything is created.
  const std::string Exe = FindProgram(Argv.at(0));
  if (Exe.empty()) throw std::runtime_error(Argv[0] + " is not installed");
  FHome = MakeTempFolder("desktop-home");
  FLogPath = FHome + "/.log";
  // O_CLOEXEC keeps the log from leaking into other programs the test starts.
  const int LogFd = open(FLogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (LogFd < 0) {
    RemoveFolder(FHome);
    throw std::runtime_error("cannot create " + FLogPath);
  }
  // Made before fork: only async-signal-safe calls are allowed in the child
  // of a process with threads.
  std::vector<std::string> Env = {"HOME=" + FHome, "XDG_CONFIG_HOME=" + FHome + "/.config",
                                  "XDG_CACHE_HOME=" + FHome + "/.cache", "XDG_DATA_HOME=" + FHome + "/.local/share",
                                  "DISPLAY=" + Display};
  // Passes on the test's environment except any variable whose name Env or Extra already sets; for
  // example the test's own DISPLAY and HOME are replaced by the program's. A variable without '='
  // is matched by its whole text.
  for (char** E = environ; *E; ++E) {
    const std::string Var = *E;
    const std::string Name = Var.substr(0, Var.find('='));
    const auto Same = [&](const std::string& Own) { return Own.compare(0, Name.size() + 1, Name + "=") == 0; };
    if (std::none_of(Env.begin(), Env.end(), Same) && std::none_of(Extra.begin(), Extra.end(), Same))
      Env.push_back(Var);
  }
  Env.insert(Env.end(), Extra.begin(), Extra.end());
  const std::vector<char*> Envp = CStrings(Env);
  std::vector<std::string> Args = Argv;
  const std::vector<char*> Raw = CStrings(Args);
  // Taken before the fork, so that the child has the test's process id.
  const pid_t Parent = getpid();

  FPid = fork();
  if (FPid == 0) {
    // Its own process group, so that the destructor's kill(-FPid) reaches the program and
    // everything it starts, and never the test itself.
    setpgid(0, 0);
    // Exit codes 127 (setup or exec failed) and 126 (no home folder) tell the failures apart in
    // the exit status.
    if (!AttachChildToTest(Parent, LogFd)) _exit(127);
    if (chdir(FHome.c_str()) != 0) _exit(126);
    execve(Exe.c_str(), Raw.data(), Envp.data());
    _exit(127);
  }
  close(LogFd);
  // The log descriptor is already closed here; only the folder is left to remove before throwing.
  if (FPid < 0) {
    RemoveFolder(FHome);
    throw std::runtime_error("cannot start " + Exe);
  }
  // Also here, so that the group exists before anything signals it.
  setpgid(FPid, FPid);
}

// Sends SIGTERM to the group and waits up to 3 s for the leader to be reaped, then sends SIGKILL
// to the group in any case to end members still left. A blocking waitpid follows only when the
// leader has not been reaped yet. Nothing is signalled when the fork failed (FPid not positive).
TDesktopProgram::~TDesktopProgram() {
  if (FPid > 0) {
    // The whole group: a bus or settings daemon the program started goes too.
    kill(-FPid, SIGTERM);
    const bool Ended = WaitUntil([this] { return !Running(); }, 3s);
    kill(-FPid, SIGKILL);
    if (!Ended) {
      int WaitStatus = 0;
      waitpid(FPid, &WaitStatus, 0);
    }
  }
  RemoveFolder(FHome);
}

// Non-blocking waitpid: 0 means still running; the pid itself, or ECHILD, marks it reaped. Once
// reaped it is never waited on again, so a reused pid is never touched.
bool TDesktopProgram::Running() {
  if (FReaped) return false;
  int WaitStatus = 0;
  const pid_t R = waitpid(FPid, &WaitStatus, WNOHANG);
  if (R == FPid || (R < 0 && errno == ECHILD)) FReaped = true;
  return !FReaped;
}

// The whole output the program has written so far, read from the log in its home folder.
std::string TDesktopProgram::Log() const {
  return ReadFile(FLogPath);
}

// ---- TWindowManager

const char* WindowManagerName(TWindowManagerKind Kind) {
  // Any kind other than Openbox is named xfwm4.
  return Kind == TWindowManagerKind::Openbox ? "openbox" : "xfwm4";
}

bool WindowManagerInstalled(TWindowManagerKind Kind) {
  if (FindProgram(WindowManagerName(Kind)).empty()) return false;
  // xfwm4 also needs dbus-run-session, since it is started under that.
  return Kind != TWindowManagerKind::Xfwm4 || !FindProgram("dbus-run-session").empty();
}

TWindowManager::TWindowManager(TWindowManagerKind Kind, const std::string& Display) {
  if (Kind == TWindowManagerKind::Openbox) {
    FProgram = std::make_unique<TDesktopProgram>(std::vector<std::string>{"openbox", "--sm-disable"}, Display);
  } else {
    // Without a compositor, as on most kiosk machines; no accessibility bus.
    FProgram = std::make_unique<TDesktopProgram>(
        std::vector<std::string>{"dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"}, Display,
        std::vector<std::string>{"NO_AT_BRIDGE=1"});
  }
  // Waits up to 20 s for a working check window or for the program to end. Success also needs the
  // program still running afterwards, so a program that exits while another window manager holds
  // the display still fails.
  if (!WaitUntil([&] { return WindowManagerRuns(Display) || !FProgram->Running(); }, 20s) || !FProgram->Running())
    throw std::runtime_error(std::string(WindowManagerName(Kind)) + " did not take the screen:\n" + FProgram->Log());
}

// ---- TStrutPanel

TStrutPanel::TStrutPanel(const std::string& DisplayName, int ScreenWidth, int ScreenHeight, int Height) {
  // The connection stays open for the object's life: X destroys a client's windows when its
  // connection closes, so the panel lasts until the destructor.
  FConnection = XOpenDisplay(DisplayName.c_str());
  if (!FConnection) throw std::runtime_error("cannot open " + DisplayName);
  ::Display* D = FConnection;
  const int Screen = DefaultScreen(D);
  XSetWindowAttributes Attributes{};
  Attributes.background_pixel = 0xFF0000;
  // Along the bottom edge: on a 1024x768 screen with Height 40 the window sits at y 728, full
  // width.
  const Window W =
      XCreateWindow(D, RootWindow(D, Screen), 0, ScreenHeight - Height, unsigned(ScreenWidth), unsigned(Height), 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &Attributes);
  XStoreName(D, W, "Panel");
  const Atom Dock = XInternAtom(D, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(D, W, XInternAtom(D, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&Dock), 1);
  // left, right, top, bottom, then the start and end of each strip.
  const long Strut[12] = {0, 0, 0, Height, 0, 0, 0, 0, 0, 0, 0, ScreenWidth - 1};
  // The bottom strip is Height tall and spans x 0 to ScreenWidth - 1, e.g. 0 to 1023; the reserved
  // space is kept out of the work area for other windows.
  XChangeProperty(D, W, XInternAtom(D, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Strut), 12);
  // The older property takes only the first four values: left, right, top, bottom.
  XChangeProperty(D, W, XInternAtom(D, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Strut), 4);
  // Position and size hints repeat the geometry so that the window manager keeps the panel where
  // it was created.
  XSizeHints Hints{};
  Hints.flags = PPosition | PSize;
  Hints.x = 0;
  Hints.y = ScreenHeight - Height;
  Hints.width = ScreenWidth;
  Hints.height = Height;
  XSetWMNormalHints(D, W, &Hints);
  XMapWindow(D, W);
  // Sends every request before the constructor returns, so the panel has been mapped by the time
  // the test goes on.
  XSync(D, False);
  FWindow = W;
}

// Closing the connection destroys the panel window.
TStrutPanel::~TStrutPanel() {
  if (FConnection) XCloseDisplay(FConnection);
}

// ---- Windows

bool TClientWindow::HasState(const std::string& Name) const {
  // Exact match on an atom name such as "_NET_WM_STATE_FULLSCREEN".
  return std::find(States.begin(), States.end(), Name) != States.end();
}

// Opens its own connection each time. Result stays all default (Exists false) when the display
// cannot be opened or the window is gone; the silent handler keeps a BadWindow from ending the
// test.
TClientWindow DescribeWindow(const std::string& DisplayName, unsigned long Id) {
  TClientWindow Result;
  ::Display* D = XOpenDisplay(DisplayName.c_str());
  if (!D) return Result;
  XErrorHandler Previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  const Window W = Window(Id);
  XWindowAttributes Attributes;
  Window Child = None;
  if (XGetWindowAttributes(D, W, &Attributes) &&
      XTranslateCoordinates(D, W, DefaultRootWindow(D), 0, 0, &Result.X, &Result.Y, &Child)) {
    Result.Exists = true;
    Result.Viewable = Attributes.map_state == IsViewable;
    Result.Width = Attributes.width;
    Result.Height = Attributes.height;
    // Left, right, top, bottom; empty when the window manager has not set them.
    Result.FrameExtents = LongsOf(D, W, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    for (long State : LongsOf(D, W, "_NET_WM_STATE", XA_ATOM)) {
      if (char* Name = XGetAtomName(D, Atom(State))) {
        Result.States.emplace_back(Name);
        XFree(Name);
      }
    }
  }
  XSync(D, False);
  XSetErrorHandler(Previous);
  XCloseDisplay(D);
  return Result;
}

// Compares the root's children that hold the two windows; XQueryTree lists them bottom first, so a
// higher index is higher in the stack. False when either window is missing or both share one
// top-level window (equal indices).
bool StackedAbove(const std::string& DisplayName, unsigned long Upper, unsigned long Lower) {
  ::Display* D = XOpenDisplay(DisplayName.c_str());
  if (!D) return false;
  XErrorHandler Previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  const Window Root = DefaultRootWindow(D);
  // The child of the root that holds W: the window itself or its frame.
  const auto TopLevel = [&](Window W) {
    for (;;) {
      Window RootOut = None, Parent = None, *Children = nullptr;
      unsigned Count = 0;
      if (!XQueryTree(D, W, &RootOut, &Parent, &Children, &Count)) return Window(None);
      if (Children) XFree(Children);
      if (Parent == Root || Parent == None) return W;
      W = Parent;
    }
  };
  // Each id is resolved to its top-level window before the root's children are read.
  const Window A = TopLevel(Window(Upper)), B = TopLevel(Window(Lower));
  Window RootOut = None, Parent = None, *Children = nullptr;
  unsigned Count = 0;
  long IndexA = -1, IndexB = -1;
  if (A != None && B != None && XQueryTree(D, Root, &RootOut, &Parent, &Children, &Count)) {
    // Bottom first.
    for (unsigned I = 0; I < Count; ++I) {
      if (Children[I] == A) IndexA = I;
      if (Children[I] == B) IndexB = I;
    }
  }
  if (Children) XFree(Children);
  XSync(D, False);
  XSetErrorHandler(Previous);
  XCloseDisplay(D);
  return IndexA >= 0 && IndexB >= 0 && IndexA > IndexB;
}

// 0 when the display cannot be opened and for PointerRoot, the focus following the pointer; None
// is already 0.
unsigned long FocusedWindow(const std::string& DisplayName) {
  ::Display* D = XOpenDisplay(DisplayName.c_str());
  if (!D) return 0;
  Window Focus = None;
  int Revert = 0;
  XGetInputFocus(D, &Focus, &Revert);
  XCloseDisplay(D);
  return Focus == PointerRoot ? 0 : Focus;
}

// ---- TSoundServer

const char* SoundServerName(TSoundServerKind Kind) {
  return Kind == TSoundServerKind::PulseAudio ? "PulseAudio" : "PipeWire";
}

// pactl is needed for either kind, since readiness and sink inputs are checked with it; PipeWire
// also needs its daemon, session manager, PulseAudio server and a session bus.
bool SoundServerInstalled(TSoundServerKind Kind) {
  std::vector<const char*> Programs = {"pactl"};
  if (Kind == TSoundServerKind::PulseAudio)
    Programs.push_back("pulseaudio");
  else
    Programs.insert(Programs.end(), {"pipewire", "wireplumber", "pipewire-pulse", "dbus-run-session"});
  return std::all_of(Programs.begin(), Programs.end(), [](const char* P) { return !FindProgram(P).empty(); });
}

// The temporary folder is the server's XDG_RUNTIME_DIR; the PulseAudio socket lives at
// pulse/native inside it.
TSoundServer::TSoundServer(TSoundServerKind Kind) {
  // Its runtime folder, which holds the sockets.
  FFolder = MakeTempFolder("sound");
  const std::string& Folder = FFolder;
  const std::string Socket = Folder + "/pulse/native";
  FAddress = "unix:" + Socket;
  std::vector<std::string> Command;
  std::vector<std::string> Env = {"XDG_RUNTIME_DIR=" + Folder};
  if (Kind == TSoundServerKind::PulseAudio) {
    std::filesystem::create_directory(Folder + "/pulse");
    // -n skips the default script, so only the two modules loaded here exist: the native socket
    // open to anyone and one null sink named speakers. An exit idle time of -1 keeps the daemon
    // alive without clients.
    Command = {"pulseaudio",
               "-n",
               "--daemonize=no",
               "--use-pid-file=no",
               "--system=no",
               "--exit-idle-time=-1",
               "--disable-shm=yes",
               "--log-target=stderr",
               "--load=module-native-protocol-unix auth-anonymous=1 socket=" + Socket,
               "--load=module-null-sink sink_name=speakers"};
    // A disabled session bus address keeps pulseaudio off any bus.
    Env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
  } else {
    // The session manager makes the null sink (no sound card here) and
    // connects streams to it; it comes up once the daemon listens.
    Command = {"dbus-run-session", "--", "sh", "-c", "pipewire & sleep 0.5; wireplumber & pipewire-pulse & wait"};
  }
  // The destructor does not run when the constructor throws, so the folder is removed here.
  try {
    FProgram = std::make_unique<TDesktopProgram>(Command, "", Env);
  } catch (...) {
    RemoveFolder(FFolder);
    throw;
  }
  // Ready once the socket exists and `pactl info` succeeds through it, within 10 s; a program that
  // has exited ends the wait at once.
  const bool Up = WaitUntil(
      [&] {
        // pactl complains on standard error until the socket is there.
        if (!FProgram->Running()) return true;
        return access(Socket.c_str(), F_OK) == 0 &&
               RunCommand("pactl", {"info"}, "", nullptr, {"PULSE_SERVER=" + FAddress}) == 0;
      },
      10s);
  // The log is read before the reset, since ending the program removes its home folder, where the
  // log lives.
  if (!Up || !FProgram->Running()) {
    const std::string Log = FProgram->Log();
    FProgram.reset();
    RemoveFolder(FFolder);
    throw std::runtime_error(std::string(SoundServerName(Kind)) + " did not answer:\n" + Log);
  }
}

// The server is stopped before its runtime folder, which holds its sockets, is removed.
TSoundServer::~TSoundServer() {
  FProgram.reset();
  RemoveFolder(FFolder);
}

std::vector<std::string> TSoundServer::ClientEnvironment() const {
  // PipeWire's own clients find it in the runtime folder, PulseAudio's by
  // the address (or the socket in that folder).
  return {"XDG_RUNTIME_DIR=" + FFolder, "PULSE_SERVER=" + FAddress};
}

// pactl's output; its exit status is ignored, so a failure gives whatever it printed.
std::string TSoundServer::SinkInputs() const {
  std::string Out;
  RunCommand("pactl", {"list", "sink-inputs"}, "", &Out, {"PULSE_SERVER=" + FAddress});
  return Out;
}

// ---- TXorgDummy

TXorgDummy::TXorgDummy(const std::vector<TMonitor>& Monitors) {
  // The screen is the bounding box from the origin: 1920x1080 at 0,0 and 1280x1024 at 1920,0 give
  // 3200x1080. No monitors give 0x0.
  int Width = 0, Height = 0;
  for (const TMonitor& M : Monitors) {
    Width = std::max(Width, M.X + M.Width);
    Height = std::max(Height, M.Y + M.Height);
  }
  FFolder = MakeTempFolder("xorg-dummy");
  // No input devices from the machine; video memory enough for the screen.
  const std::string Config =
      "Section \"ServerFlags\"\n"
      "  Option \"AutoAddDevices\" \"false\"\n"
      "  Option \"AutoEnableDevices\" \"false\"\n"
      "EndSection\n"
      "Section \"Device\"\n"
      "  Identifier \"dummy\"\n"
      "  Driver \"dummy\"\n"
      "  VideoRam 256000\n"
      "EndSection\n"
      "Section \"Monitor\"\n"
      "  Identifier \"monitor\"\n"
      "  HorizSync 5.0 - 1000.0\n"
      "  VertRefresh 5.0 - 200.0\n"
      "EndSection\n"
      "Section \"Screen\"\n"
      "  Identifier \"screen\"\n"
      "  Device \"dummy\"\n"
      "  Monitor \"monitor\"\n"
      "  DefaultDepth 24\n"
      "  SubSection \"Display\"\n"
      "    Depth 24\n"
      "    Virtual " +
      std::to_string(Width) + " " + std::to_string(Height) +
      "\n"
      "  EndSubSection\n"
      "EndSection\n";
  WriteFile(FFolder + "/xorg.conf", Config);
  // An empty config folder, so that no snippets from the machine's own folder apply.
  std::filesystem::create_directory(FFolder + "/xorg.conf.d");
  // The server itself rather than Debian's wrapper, which lets only a
  // console user start it.
  std::string Exe = "/usr/lib/xorg/Xorg";
  // Falls back to an Xorg found on the PATH.
  if (access(Exe.c_str(), X_OK) != 0) Exe = FindProgram("Xorg");
  if (Exe.empty()) {
    RemoveFolder(FFolder);
    throw std::runtime_error("Xorg is not installed");
  }
  try {
    FServer = std::make_unique<TXvfb>(
        Exe,
        std::vector<std::string>{"-config", FFolder + "/xorg.conf", "-configdir", FFolder + "/xorg.conf.d", "-logfile",
                                 FFolder + "/xorg.log", "-noreset", "-nolisten", "tcp", "-novtswitch", "-sharevts"},
        Width, Height);
  } catch (const std::exception& E) {
    // The startup error is thrown again with Xorg's own log appended.
    const std::string Log = ReadFile(FFolder + "/xorg.log");
    RemoveFolder(FFolder);
    throw std::runtime_error(std::string(E.what()) + "\n" + Log);
  }
  // The dummy driver has outputs DUMMY0, DUMMY1, ... of which only the first
  // is connected at the start, with the usual modes; the primary monitor
  // takes it, as a machine's first connector usually is. The others get
  // their mode first.
  std::vector<const TMonitor*> Ordered;
  // The primary monitor goes first, so that it takes DUMMY0.
  for (const TMonitor& M : Monitors)
    if (M.Primary) Ordered.push_back(&M);
  for (const TMonitor& M : Monitors)
    if (!M.Primary) Ordered.push_back(&M);
  // --fb sets the screen to the bounding box.
  std::vector<std::string> Args = {"--fb", std::to_string(Width) + "x" + std::to_string(Height)};
  // For a 1920x1080 primary and a 1280x1024 second monitor: DUMMY0 gets mode 1920x1080, its
  // position and --primary; DUMMY1 first gets 1280x1024 added as a mode, whose result is not
  // checked, then the same output options.
  for (std::size_t I = 0; I < Ordered.size(); ++I) {
    const TMonitor& M = *Ordered[I];
    const std::string Output = "DUMMY" + std::to_string(I);
    const std::string Mode = std::to_string(M.Width) + "x" + std::to_string(M.Height);
    if (I > 0) RunCommand("xrandr", {"--addmode", Output, Mode}, Display());
    Args.insert(Args.end(),
                {"--output", Output, "--mode", Mode, "--pos", std::to_string(M.X) + "x" + std::to_string(M.Y)});
    if (M.Primary) Args.push_back("--primary");
  }
  std::string Out;
  // One xrandr call sets every output together.
  if (RunCommand("xrandr", Args, Display(), &Out) != 0) {
    FServer.reset();
    RemoveFolder(FFolder);
    throw std::runtime_error("xrandr could not set the monitors: " + Out);
  }
}

// The server is stopped before its folder, with its config and log, is removed.
TXorgDummy::~TXorgDummy() {
  FServer.reset();
  RemoveFolder(FFolder);
}

std::string TXorgDummy::Monitors() const {
  std::string Out;
  // The server's monitors as `xrandr --listmonitors` lists them; its exit status is ignored.
  RunCommand("xrandr", {"--listmonitors"}, Display(), &Out);
  return Out;
}

}  // namespace test
