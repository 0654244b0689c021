// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/WaylandPlayer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/Xdotool.h"

namespace test {

using namespace std::chrono_literals;

const char* StackName(TStack Stack) {
  switch (Stack) {
    case TStack::X11:
      return "X11";
    case TStack::Xwayland:
      return "Xwayland";
    case TStack::Native:
      return "Native";
  }
  return "?";
}

TStackPlayer::TStackPlayer(TStack Stack, TCompositorKind Kind, int Width, int Height)
    : FStack(Stack), FWidth(Width), FHeight(Height) {
  if (Stack == TStack::X11)
    FX = std::make_unique<TXvfb>(Width, Height);
  else
    FCompositor = std::make_unique<TCompositor>(Kind, Width, Height, Stack == TStack::Xwayland);
}

std::string TStackPlayer::XDisplay() const {
  if (FX) return FX->Display();
  return FStack == TStack::Xwayland ? FCompositor->XDisplay() : std::string();
}

void TStackPlayer::Start(const std::vector<std::string>& Arguments, const std::vector<std::string>& Extra) {
  std::vector<std::string> Env = Extra;
  Env.push_back(std::string(MarkVariable) + "=" + Mark);
  // The test's own session, if any, is not the one under test.
  for (const char* Name : {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER"}) Env.push_back(Name);
  bool AsNobody = false;
  if (FCompositor) {
    const std::vector<std::string> Client = FCompositor->ClientEnvironment(FStack == TStack::Native);
    Env.insert(Env.end(), Client.begin(), Client.end());
    AsNobody = FCompositor->ClientsAsNobody();
  }
  const std::vector<std::string> Files = AsNobody ? ReadableByNobody(Arguments) : Arguments;
  Player = std::make_unique<TProcess>(PlayerPath(), Files, XDisplay(), "", Env, AsNobody, [] { setpgid(0, 0); });
}

std::vector<std::string> TStackPlayer::ReadableByNobody(const std::vector<std::string>& Arguments) {
  namespace fs = std::filesystem;
  std::vector<std::string> Out;
  for (const std::string& Argument : Arguments) {
    std::error_code Error;
    if (!fs::is_regular_file(Argument, Error)) {
      Out.push_back(Argument);
      continue;
    }
    if (FCopies.empty()) {
      char Template[] = "/tmp/corvelle-clips-XXXXXX";
      if (!mkdtemp(Template)) throw std::runtime_error("mkdtemp");
      FCopies = Template;
      chmod(FCopies.c_str(), 0755);
    }
    const std::string Copy = FCopies + "/" + fs::path(Argument).filename().string();
    fs::copy_file(Argument, Copy, fs::copy_options::overwrite_existing);
    chmod(Copy.c_str(), 0644);
    Out.push_back(Copy);
  }
  return Out;
}

TStackPlayer::~TStackPlayer() {
  Player.reset();
  if (!FCopies.empty()) {
    std::error_code Error;
    std::filesystem::remove_all(FCopies, Error);
  }
}

bool TStackPlayer::WaitForWindow(const std::string& Title, std::chrono::milliseconds Timeout) {
  if (FStack != TStack::Native) return !TXdotool(XDisplay()).WaitForWindow("^" + Title + "$", Timeout).empty();
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  const std::string Named = "\"name\": \"" + Title + "\"";
  // cage, weston and nested mutter tell nothing of their windows: the one
  // cage shows covers its black output; weston and mutter show their
  // backgrounds in the middle of the output until a window covers it (the
  // player's and its boxes are put there).
  const auto Drawn = [this] {
    const TScreenImage Image = Grab();
    if (FCompositor->Kind() != TCompositorKind::Cage)
      return !Image.Pixels.empty() && !FCompositor->ShowsNoWindow(Image.Pixel(Image.Width / 2, Image.Height / 2));
    for (std::uint32_t Pixel : Image.Pixels)
      if ((Pixel & 0xFFFFFF) != 0) return true;
    return false;
  };
  // Headless mutter tells nothing of its windows but through interfaces of
  // its own session: the player running a while is all that is known.
  if (FCompositor->Kind() == TCompositorKind::Mutter) {
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(Timeout, 2s));
    return Player->Running();
  }
  for (;;) {
    if (FCompositor->Kind() == TCompositorKind::Sway
            ? FCompositor->Swaymsg({"-t", "get_tree"}).find(Named) != std::string::npos
            : Drawn())
      return true;
    if (std::chrono::steady_clock::now() >= Deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
}

// The X server real input goes to: the player's own, or the one cage runs
// on as a window natively, or the one weston or nested mutter runs on in
// both modes (its seat takes that server's keyboard and pointer, as a
// desktop's seat takes a user's); empty where there is none (sway).
std::string TStackPlayer::InputDisplay() const {
  const TXvfb* Host = FCompositor ? FCompositor->Host() : nullptr;
  if (Host && FCompositor->Kind() != TCompositorKind::Cage) return Host->Display();
  if (FStack != TStack::Native) return XDisplay();
  return Host ? Host->Display() : std::string();
}

void TStackPlayer::ClickAt(int X, int Y) {
  const std::string Display = InputDisplay();
  if (Display.empty()) {
    FCompositor->Click(X, Y);
    return;
  }
  // As a hand does: the pointer comes to rest on the place before the
  // press, so that the window under it has taken the pointer's entry
  // (weston passes a press that follows the movement at once to Xwayland
  // before the window there has the pointer, and it is lost).
  const TXdotool Input(Display);
  Input.MouseMove(X, Y);
  std::this_thread::sleep_for(100ms);
  Input.Click(1);
}

void TStackPlayer::MoveTo(int X, int Y) {
  const std::string Display = InputDisplay();
  if (Display.empty())
    FCompositor->PointerTo(X, Y);
  else
    TXdotool(Display).MouseMove(X, Y);
}

void TStackPlayer::Key(const std::string& Name) {
  const std::string Display = InputDisplay();
  if (Display.empty())
    FCompositor->Key(Name);
  else
    TXdotool(Display).Key(Name);
}

TScreenImage TStackPlayer::Grab() {
  return FX ? GrabScreen(FX->Display()) : FCompositor->Screenshot();
}

void TStackPlayer::KillDisplay() {
  if (FX)
    FX.reset();
  else
    FCompositor->Kill();
}

std::string TStackPlayer::Leftovers() {
  std::vector<pid_t> Left = ProcessesInGroup(Player->Pid());
  for (pid_t Pid : ProcessesMarked(Mark)) Left.push_back(Pid);
  return DescribeProcesses(Left);
}

}  // namespace test
