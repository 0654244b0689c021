// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/Compositor.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "support/Isolated.h"
#include "support/Process.h"
#include "support/Xdotool.h"

namespace test {

using namespace std::chrono_literals;

namespace {

std::string ReadAll(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// The first entry of Folder whose name starts with Prefix and is a socket
// (or, with Socket false, a regular file).
std::string SocketIn(const std::string& Folder, const std::string& Prefix, bool Socket = true) {
  std::string Found;
  if (DIR* D = opendir(Folder.c_str())) {
    while (dirent* E = readdir(D)) {
      const std::string Name = E->d_name;
      struct stat Info {};
      if (Name.compare(0, Prefix.size(), Prefix) == 0 && lstat((Folder + "/" + Name).c_str(), &Info) == 0 &&
          (Socket ? S_ISSOCK(Info.st_mode) : S_ISREG(Info.st_mode))) {
        Found = Name;
        break;
      }
    }
    closedir(D);
  }
  return Found;
}

// A binary PPM (P6, maxval 255) as grim writes it.
TScreenImage FromPpm(const std::string& Data) {
  TScreenImage Image;
  std::istringstream In(Data);
  std::string Magic;
  int W = 0, H = 0, Max = 0;
  In >> Magic >> W >> H >> Max;
  if (Magic != "P6" || W <= 0 || H <= 0 || Max != 255) return Image;
  In.get();
  const std::size_t Start = std::size_t(In.tellg());
  if (Data.size() < Start + std::size_t(W) * H * 3) return Image;
  Image.Width = W;
  Image.Height = H;
  Image.Pixels.resize(std::size_t(W) * H);
  for (std::size_t I = 0; I < Image.Pixels.size(); ++I) {
    const auto* P = reinterpret_cast<const unsigned char*>(Data.data() + Start + I * 3);
    Image.Pixels[I] = std::uint32_t(P[0]) << 16 | std::uint32_t(P[1]) << 8 | P[2];
  }
  return Image;
}

// Run by the compositor's user inside the session: lets the test's own X
// clients (xdotool, grabs; root's, when the session is nobody's) into
// Xwayland, which admits only its own user, and tells its display.
const char* const TellXDisplay =
    "xhost +local: >/dev/null 2>&1\nprintf %s \"$DISPLAY\" > \"$XDG_RUNTIME_DIR/x-display\"\n";

// weston's settings for the tests: no panel clock, animation or lock screen
// to change the picture by themselves, and a background and panel of
// colours no window of the player has, so that a screenshot shows what a
// window leaves uncovered.
const std::uint32_t WestonBackground = 0x336699, WestonPanel = 0x996633;
const std::string WestonConfig =
    "[shell]\nbackground-color=0xff336699\npanel-color=0xff996633\nclock-format=none\nlocking=false\n"
    "animation=none\nclose-animation=none\nstartup-animation=none\nfocus-animation=none\n";

bool IsWeston(TCompositorKind Kind) {
  return Kind == TCompositorKind::WestonDesktop || Kind == TCompositorKind::WestonKiosk ||
         Kind == TCompositorKind::WestonHeadless;
}

}  // namespace

const char* CompositorName(TCompositorKind Kind) {
  switch (Kind) {
    case TCompositorKind::Sway:
      return "sway";
    case TCompositorKind::WestonDesktop:
      return "weston";
    case TCompositorKind::WestonKiosk:
      return "weston_kiosk";
    case TCompositorKind::WestonHeadless:
      return "weston_headless";
    case TCompositorKind::Cage:
      return "cage";
    case TCompositorKind::Mutter:
      return "mutter";
    case TCompositorKind::MutterNested:
      return "mutter_nested";
  }
  return "?";
}

std::string CompositorMissing(TCompositorKind Kind) {
  std::vector<std::string> Programs;
  switch (Kind) {
    case TCompositorKind::Sway:
      Programs = {"sway", "swaymsg", "grim", "wtype", "Xwayland", "xhost"};
      break;
    case TCompositorKind::WestonDesktop:
    case TCompositorKind::WestonKiosk:
      Programs = {"weston", "Xvfb", "Xwayland", "xhost"};
      break;
    case TCompositorKind::WestonHeadless:
      Programs = {"weston", "Xwayland", "xhost"};
      break;
    case TCompositorKind::Cage:
      Programs = {"cage", "grim", "Xvfb", "Xwayland", "xhost"};
      break;
    case TCompositorKind::Mutter:
      Programs = {"mutter", "dbus-run-session"};
      break;
    case TCompositorKind::MutterNested:
      Programs = {"mutter", "dbus-run-session", "Xvfb", "Xwayland", "xhost"};
      break;
  }
  for (const std::string& P : Programs)
    if (FindProgram(P).empty()) return P + " is not installed (scripts/deps)";
  if (getuid() == 0 && !CanBecomeNobody()) return "the compositor refuses root and there is no user nobody";
  return "";
}

TCompositor::TCompositor(TCompositorKind Kind, int Width, int Height, bool Xwayland)
    : FKind(Kind), FWidth(Width), FHeight(Height), FAsNobody(getuid() == 0) {
  const std::string Missing = CompositorMissing(Kind);
  if (!Missing.empty()) throw std::runtime_error(Missing);
  const char* TmpDir = std::getenv("TMPDIR");
  std::string Template = std::string(TmpDir && *TmpDir ? TmpDir : "/tmp") + "/compositor-XXXXXX";
  if (!mkdtemp(Template.data())) throw std::runtime_error("cannot make a runtime folder");
  FFolder = Template;
  FLogPath = FFolder + ".log";
  if (FAsNobody && chown(FFolder.c_str(), uid_t(NobodyUid()), gid_t(NobodyGid())) != 0)
    throw std::runtime_error("cannot give the runtime folder to nobody");

  std::vector<std::string> Env = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + FFolder, "XDG_RUNTIME_DIR=" + FFolder,
                                  "XDG_CONFIG_HOME=" + FFolder + "/config", "LANG=C.UTF-8"};
  const std::string Tell = FFolder + "/tell-x-display";
  std::ofstream(Tell) << TellXDisplay;
  chmod(Tell.c_str(), 0644);
  std::vector<std::string> Argv;
  const std::string Size = std::to_string(Width) + "x" + std::to_string(Height);
  switch (Kind) {
    case TCompositorKind::Sway: {
      // Sway's defaults (tiling, title bars, borders) but no bar program:
      // what a user's sway does to a new window. The tests' later windows
      // (xterm titled "Later", weston-simple-shm) float, as dialogs and
      // pop-ups of other programs do, which sway draws above tiled windows.
      const std::string Config = FFolder + "/sway.config";
      std::ofstream(Config) << "output HEADLESS-1 resolution " << Size << "\n"
                            << "xwayland " << (Xwayland ? "enable" : "disable") << "\n"
                            << "for_window [title=\"^(Later|simple-shm)$\"] floating enable\n";
      chmod(Config.c_str(), 0644);
      Env.insert(Env.end(), {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"});
      Argv = {"sway", "-c", Config};
      break;
    }
    case TCompositorKind::WestonDesktop:
    case TCompositorKind::WestonKiosk:
    case TCompositorKind::WestonHeadless: {
      const std::string Config = FFolder + "/weston.ini";
      std::ofstream(Config) << WestonConfig;
      chmod(Config.c_str(), 0644);
      Argv = {"weston",
              "--config=" + Config,
              "--use-pixman",
              "--width=" + std::to_string(Width),
              "--height=" + std::to_string(Height),
              "--socket=wayland-0",
              "--idle-time=0",
              Kind == TCompositorKind::WestonDesktop ? "--shell=desktop-shell.so" : "--shell=kiosk-shell.so"};
      if (Kind == TCompositorKind::WestonHeadless) {
        Argv.push_back("--backend=headless-backend.so");
      } else {
        // One output window at 0,0 on an X server of its size, which has no
        // window manager to move it: the output is the X server's screen.
        FHost = std::make_unique<TXvfb>(Width, Height);
        Env.push_back("DISPLAY=" + FHost->Display());
        Argv.push_back("--backend=x11-backend.so");
      }
      if (Xwayland) Argv.push_back("--xwayland");
      break;
    }
    case TCompositorKind::Cage:
      FHost = std::make_unique<TXvfb>(Width, Height);
      Env.insert(Env.end(),
                 {"WLR_BACKENDS=x11", "WLR_RENDERER=pixman", "DISPLAY=" + FHost->Display(), "WLR_X11_OUTPUTS=1"});
      // cage runs one program and ends with it: one that only tells
      // Xwayland's display and waits; the player comes as a second client.
      Argv = {"cage", "-d", "--", "sh", "-c", "sh \"$0\"; exec sleep 600", Tell};
      if (!Xwayland) Env.push_back("WLR_XWAYLAND=");
      break;
    case TCompositorKind::Mutter:
      if (Xwayland) throw std::runtime_error("mutter is run here without Xwayland");
      Argv = {"dbus-run-session", "--", "mutter", "--wayland", "--headless", "--no-x11", "--virtual-monitor", Size};
      break;
    case TCompositorKind::MutterNested:
      FHost = std::make_unique<TXvfb>(Width, Height);
      // Its output has the one mode given, and its window that size; no
      // animations, so that a grab shows a window where it rests.
      Env.insert(Env.end(), {"DISPLAY=" + FHost->Display(), "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + Size,
                             "MUTTER_DEBUG_DISABLE_ANIMATIONS=1"});
      Argv = {"dbus-run-session", "--", "mutter", "--nested", "--wayland"};
      if (!Xwayland) Argv.push_back("--no-x11");
      break;
  }
  Start(Argv, Env);

  try {
    FSocket = WaitForFile("wayland-", 20s);
    if (FSocket.empty()) throw std::runtime_error("no Wayland socket within 20 s");
    if (Kind == TCompositorKind::Sway) StartPointer();
    if (IsWeston(Kind) && FHost) SyncPointer();
    // wlroots' X11 backend opens its output as a 1024 x 768 window, the one
    // window on its X server; the output follows the window's size.
    if (Kind == TCompositorKind::Cage && (Width != 1024 || Height != 768)) {
      const TXdotool Host(FHost->Display());
      std::string Output;
      for (const TXdotool::TWindow& W : Host.Windows())
        if (W.Viewable) Output = W.Id;
      if (Output.empty() || Host.Run({"windowsize", Output, std::to_string(Width), std::to_string(Height)}) != 0)
        throw std::runtime_error("cannot size cage's output");
    }
    if (Xwayland) {
      if (Kind == TCompositorKind::Sway) Swaymsg({"exec", "sh " + Tell});
      if (IsWeston(Kind) || Kind == TCompositorKind::MutterNested) {
        const std::regex Listening(Kind == TCompositorKind::MutterNested ? "Using public X11 display (:[0-9]+)"
                                                                         : "xserver listening on display (:[0-9]+)");
        for (int I = 0; I < 200 && FXDisplay.empty(); ++I) {
          std::smatch M;
          const std::string Text = Log();
          if (std::regex_search(Text, M, Listening))
            FXDisplay = M[1];
          else
            std::this_thread::sleep_for(100ms);
        }
      } else {
        const auto Deadline = std::chrono::steady_clock::now() + 20s;
        while (FXDisplay.empty() && std::chrono::steady_clock::now() < Deadline) {
          FXDisplay = ReadAll(FFolder + "/x-display");
          if (FXDisplay.empty()) std::this_thread::sleep_for(50ms);
        }
      }
      if (FXDisplay.empty()) throw std::runtime_error("Xwayland's display not known within 20 s");
      if (IsWeston(Kind) || Kind == TCompositorKind::MutterNested) RunAsCompositorUser(Tell);
    }
    if (Kind == TCompositorKind::MutterNested) {
      AwaitEmptyOutput();
      // Nested mutter follows the host's pointer only once the pointer has
      // moved by a relative motion: until then xdotool's moves to a place
      // reach neither it nor its clients (seen with mutter 43).
      if (TXdotool(FHost->Display()).Run({"mousemove_relative", "1", "1"}) != 0)
        throw std::runtime_error("cannot move the host's pointer");
    }
  } catch (const std::runtime_error& E) {
    const std::string Text = Log();
    Stop();
    throw std::runtime_error(std::string(CompositorName(Kind)) + ": " + E.what() + "\n" + Text);
  }
}

void TCompositor::Start(const std::vector<std::string>& Argv, const std::vector<std::string>& Env) {
  const std::string Exe = FindProgram(Argv.at(0));
  const int LogFd = open(FLogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (LogFd < 0) throw std::runtime_error("cannot create " + FLogPath);
  std::vector<std::string> Args = Argv, Vars = Env;
  const std::vector<char*> RawArgs = CStrings(Args), RawEnv = CStrings(Vars);
  const uid_t User = FAsNobody ? uid_t(NobodyUid()) : getuid();
  const gid_t Group = FAsNobody ? gid_t(NobodyGid()) : getgid();
  const pid_t Parent = getpid();
  FPid = fork();
  if (FPid == 0) {
    setpgid(0, 0);
    if (!AttachChildToTest(Parent, LogFd)) _exit(127);
    if (chdir(FFolder.c_str()) != 0) _exit(126);
    if (FAsNobody && (setgroups(1, &Group) != 0 || setgid(Group) != 0 || setuid(User) != 0)) _exit(126);
    execve(Exe.c_str(), RawArgs.data(), RawEnv.data());
    _exit(127);
  }
  close(LogFd);
  if (FPid < 0) throw std::runtime_error("cannot start " + Exe);
  setpgid(FPid, FPid);
}

std::string TCompositor::WaitForFile(const std::string& Prefix, std::chrono::milliseconds Timeout) {
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    const std::string Found = SocketIn(FFolder, Prefix);
    if (!Found.empty()) return Found;
    if (!Running()) throw std::runtime_error("it ended");
    if (std::chrono::steady_clock::now() >= Deadline) return {};
    std::this_thread::sleep_for(50ms);
  }
}

TCompositor::~TCompositor() {
  Stop();
}

void TCompositor::RunAsCompositorUser(const std::string& Script) {
  std::vector<std::string> Args = {"/bin/sh", Script};
  std::vector<std::string> Env = {"PATH=/usr/bin:/bin", "DISPLAY=" + FXDisplay, "XDG_RUNTIME_DIR=" + FFolder,
                                  "HOME=" + FFolder};
  // mutter's Xwayland admits only holders of the cookie it wrote there.
  const std::string Cookie = SocketIn(FFolder, ".mutter-Xwaylandauth.", false);
  if (!Cookie.empty()) Env.push_back("XAUTHORITY=" + FFolder + "/" + Cookie);
  const std::vector<char*> RawArgs = CStrings(Args), RawEnv = CStrings(Env);
  const uid_t User = FAsNobody ? uid_t(NobodyUid()) : getuid();
  const gid_t Group = FAsNobody ? gid_t(NobodyGid()) : getgid();
  const pid_t Pid = fork();
  if (Pid == 0) {
    if (FAsNobody && (setgroups(1, &Group) != 0 || setgid(Group) != 0 || setuid(User) != 0)) _exit(126);
    execve(RawArgs[0], RawArgs.data(), RawEnv.data());
    _exit(127);
  }
  if (Pid > 0) waitpid(Pid, nullptr, 0);
}

void TCompositor::SyncPointer() {
  // weston's X11 backend moves its pointer by the X pointer's movements,
  // from where its own pointer happens to start, and takes the X pointer's
  // place only when the pointer enters its window, which covers the screen
  // and is never left. Pushed into opposite corners, both pointers stop at
  // the same edges; from there on they move alike.
  const TXdotool Input(FHost->Display());
  for (const auto& [X, Y] : {std::pair{0, 0}, std::pair{FWidth - 1, FHeight - 1}, std::pair{FWidth / 2, FHeight / 2}}) {
    Input.MouseMove(X, Y);
    std::this_thread::sleep_for(50ms);
  }
}

void TCompositor::AwaitEmptyOutput() {
  // The host's root is white until the compositor's window is drawn, which
  // is black until the compositor's first frame: drawn, the output has
  // neither (mutter's background is a dark blue, lighter in the middle).
  // mutter draws its pointer on the output too, in the top-left corner
  // until the pointer first moves: that corner is left out.
  const auto Sample = [](const TScreenImage& Image) {
    std::unordered_set<std::uint32_t> Colours;
    for (int Y = 0; Y < Image.Height; ++Y)
      for (int X = Y < 64 ? 64 : 0; X < Image.Width; ++X) Colours.insert(Image.Pixel(X, Y) & 0xFFFFFF);
    return Colours;
  };
  const auto Deadline = std::chrono::steady_clock::now() + 20s;
  TScreenImage Last;
  while (std::chrono::steady_clock::now() < Deadline) {
    TScreenImage Shown = GrabScreen(FHost->Display());
    if (!Shown.Pixels.empty() && Shown.Pixels == Last.Pixels) {
      std::unordered_set<std::uint32_t> Colours = Sample(Shown);
      if (!Colours.count(0) && !Colours.count(0xFFFFFF)) {
        FNoWindowColours = std::move(Colours);
        return;
      }
    }
    Last = std::move(Shown);
    std::this_thread::sleep_for(200ms);
  }
  throw std::runtime_error("its output not drawn within 20 s");
}

void TCompositor::StartPointer() {
  int In[2], Out[2];
  if (pipe2(In, O_CLOEXEC) != 0 || pipe2(Out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> Env = ClientEnvironment(false);
  for (char** E = environ; *E; ++E)
    if (std::strncmp(*E, "WAYLAND_", 8) != 0 && std::strncmp(*E, "XDG_RUNTIME_DIR=", 16) != 0) Env.push_back(*E);
  std::vector<std::string> Args = {CORVELLE_VIRTUAL_POINTER};
  const std::vector<char*> RawArgs = CStrings(Args), RawEnv = CStrings(Env);
  FPointerPid = fork();
  if (FPointerPid == 0) {
    dup2(In[0], 0);
    dup2(Out[1], 1);
    execve(RawArgs[0], RawArgs.data(), RawEnv.data());
    _exit(127);
  }
  close(In[0]);
  close(Out[1]);
  FPointerIn = In[1];
  FPointerOut = fdopen(Out[0], "r");
  char Line[64] = {};
  if (FPointerPid < 0 || !FPointerOut || !std::fgets(Line, sizeof Line, FPointerOut) ||
      std::strncmp(Line, "ready", 5) != 0)
    throw std::runtime_error("the virtual pointer did not start");
}

bool TCompositor::PointerCommand(const std::string& Line) {
  if (FPointerIn < 0) return false;
  const std::string Command = Line + "\n";
  if (write(FPointerIn, Command.data(), Command.size()) != ssize_t(Command.size())) return false;
  char Answer[64] = {};
  return std::fgets(Answer, sizeof Answer, FPointerOut) && std::strncmp(Answer, "ok", 2) == 0;
}

bool TCompositor::PointerTo(int X, int Y) {
  return PointerCommand("move " + std::to_string(X) + " " + std::to_string(Y) + " " + std::to_string(FWidth) + " " +
                        std::to_string(FHeight));
}

bool TCompositor::Click(int X, int Y) {
  // As a hand does: the pointer comes to rest on the place before the press,
  // so that the window under it has taken the pointer's entry.
  if (!PointerTo(X, Y)) return false;
  std::this_thread::sleep_for(100ms);
  return PointerCommand("press") && PointerCommand("release");
}

void TCompositor::Stop() {
  if (FPointerIn >= 0) close(FPointerIn);
  if (FPointerOut) std::fclose(FPointerOut);
  FPointerIn = -1;
  FPointerOut = nullptr;
  if (FPointerPid > 0) {
    kill(FPointerPid, SIGKILL);
    waitpid(FPointerPid, nullptr, 0);
    FPointerPid = -1;
  }
  if (FPid > 0 && !FReaped) {
    kill(-FPid, SIGTERM);
    for (int I = 0; I < 40 && Running(); ++I) std::this_thread::sleep_for(50ms);
    if (!FReaped) {
      kill(-FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
      FReaped = true;
    }
    // What the group started and left (Xwayland, the shell's helpers).
    kill(-FPid, SIGKILL);
  }
  FPid = -1;
  std::error_code Ignored;
  if (!FFolder.empty()) std::filesystem::remove_all(FFolder, Ignored);
  if (!FLogPath.empty()) unlink(FLogPath.c_str());
  FFolder.clear();
  FLogPath.clear();
  FHost.reset();
}

bool TCompositor::Running() {
  if (FPid <= 0 || FReaped) return false;
  int Status = 0;
  if (waitpid(FPid, &Status, WNOHANG) == FPid) FReaped = true;
  return !FReaped;
}

void TCompositor::Kill() {
  if (FPid <= 0 || FReaped) return;
  kill(-FPid, SIGKILL);
  waitpid(FPid, nullptr, 0);
  FReaped = true;
}

std::string TCompositor::Log() const {
  return ReadAll(FLogPath);
}

std::vector<std::string> TCompositor::ClientEnvironment(bool Native) const {
  std::vector<std::string> Env = {"WAYLAND_DISPLAY=" + FSocket, "XDG_RUNTIME_DIR=" + FFolder};
  if (Native) Env.push_back("SDL_VIDEODRIVER=wayland");
  return Env;
}

int TCompositor::RunClient(const std::string& Program, const std::vector<std::string>& Args,
                           std::string* Output) const {
  std::vector<std::string> Env = ClientEnvironment(false);
  const std::string Ipc = SocketIn(FFolder, "sway-ipc.");
  if (!Ipc.empty()) Env.push_back("SWAYSOCK=" + FFolder + "/" + Ipc);
  return RunCommand(Program, Args, "", Output, Env);
}

std::string TCompositor::Swaymsg(const std::vector<std::string>& Args) const {
  std::string Out;
  return RunClient("swaymsg", Args, &Out) == 0 ? Out : std::string();
}

TCompositor::TSwayWindow TCompositor::SwayWindow(const std::string& Title) const {
  // sway's tree is JSON; python3 (a test dependency already) reads it.
  static const char* const Script = R"(
import json, sys
def walk(n, floating):
    if n.get("name") == sys.argv[1] and n.get("type") in ("con", "floating_con"):
        r, w = n["rect"], n["window_rect"]
        print(r["x"], r["y"], r["width"], r["height"], r["y"] + w["y"], n["border"], n["fullscreen_mode"], int(floating))
        sys.exit(0)
    for c in n.get("nodes", []): walk(c, floating)
    for c in n.get("floating_nodes", []): walk(c, True)
walk(json.load(sys.stdin), False)
)";
  TSwayWindow W;
  const std::string Tree = Swaymsg({"-t", "get_tree"});
  if (Tree.empty()) return W;
  const std::string In = FFolder + ".tree";
  std::ofstream(In) << Tree;
  std::string Out;
  RunCommand("sh", {"-c", "python3 -c \"$0\" \"$1\" < \"$2\"", Script, Title, In}, "", &Out);
  unlink(In.c_str());
  std::istringstream Fields(Out);
  int FullScreen = 0, Floating = 0;
  if (Fields >> W.X >> W.Y >> W.Width >> W.Height >> W.ContentY >> W.Border >> FullScreen >> Floating) {
    W.Found = true;
    W.FullScreen = FullScreen != 0;
    W.Floating = Floating != 0;
  }
  return W;
}

bool TCompositor::ShowsNoWindow(std::uint32_t Pixel) const {
  Pixel &= 0xFFFFFF;
  if (FKind == TCompositorKind::MutterNested) return FNoWindowColours.count(Pixel) != 0;
  return IsWeston(FKind) && (Pixel == WestonBackground || Pixel == WestonPanel);
}

TScreenImage TCompositor::Screenshot() const {
  if ((IsWeston(FKind) || FKind == TCompositorKind::MutterNested) && FHost) return GrabScreen(FHost->Display());
  if (FKind != TCompositorKind::Sway && FKind != TCompositorKind::Cage) return {};
  std::string Out;
  if (RunClient("grim", {"-t", "ppm", "-"}, &Out) != 0) return {};
  return FromPpm(Out);
}

int TCompositor::Key(const std::string& Name) const {
  // The keyboard is there for half a second before the key: a client binds
  // a new keyboard only when the compositor announces it, and SDL 2.26 was
  // seen to crash on a keyboard that came and went within milliseconds.
  return RunClient("wtype", {"-s", "500", "-k", Name}, nullptr);
}

}  // namespace test
