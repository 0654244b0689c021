// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/IdleCompositor.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/Files.h"
#include "support/Isolated.h"
#include "support/Process.h"

namespace test {

using namespace std::chrono_literals;

namespace {

// Starts sway headless in a new temporary folder that holds its runtime folder and its config, and
// lets clients and tests reach it. The constructor writes the config (one output of a custom size,
// no Xwayland) and launches sway with a private HOME and XDG_RUNTIME_DIR. As root, it first gives
// the folder to nobody and wraps the command in setpriv. It then polls until swaymsg gets an
// answer on the IPC socket. Socket names are not fixed, so IpcSocket and ClientEnvironment find
// them by scanning the runtime folder. Each failure path and the destructor stop sway before they
// remove the folder.
void RemoveFolder(const std::string& Path) {
  std::error_code Ignored;
  std::filesystem::remove_all(Path, Ignored);
}

// The path of the entry of the runtime folder whose name starts with Prefix
// (and does not end with Except); empty for none.
std::string RuntimeEntry(const std::string& Folder, const std::string& Prefix, const std::string& Except = "") {
  std::error_code Error;
  // When the folder is missing or unreadable, the iterator records the problem in Error and yields
  // no entries, so the result is empty and nothing is thrown.
  for (const auto& Entry : std::filesystem::directory_iterator(Folder + "/runtime", Error)) {
    const std::string Name = Entry.path().filename();
    // This is a suffix test. For Name "wayland-1.lock" and Except ".lock", the last five
    // characters match, so the lock file is skipped and "wayland-1" can be returned instead.
    const bool Excepted = !Except.empty() && Name.size() >= Except.size() &&
                          Name.compare(Name.size() - Except.size(), Except.size(), Except) == 0;
    // rfind at position 0 tests for a prefix, and the first match in directory order is returned.
    if (Name.rfind(Prefix, 0) == 0 && !Excepted) return Entry.path();
  }
  return {};
}

}  // namespace

bool IdleCompositorInstalled() {
  // As root, setpriv is needed to run sway as nobody; as any other user it is not needed.
  return !FindProgram("sway").empty() && !FindProgram("swaymsg").empty() &&
         (getuid() != 0 || !FindProgram("setpriv").empty());
}

TIdleCompositor::TIdleCompositor(int Width, int Height) {
  const char* TmpDir = std::getenv("TMPDIR");
  // mkdtemp replaces the X's in place inside the string's buffer.
  std::string Template = std::string(TmpDir && *TmpDir ? TmpDir : "/tmp") + "/compositor-XXXXXX";
  if (!mkdtemp(Template.data())) throw std::runtime_error("cannot make a temporary folder");
  FFolder = Template;
  const std::string Runtime = FFolder + "/runtime";
  const std::string Config = FFolder + "/config";
  std::vector<std::string> Command = {"sway", "-c", Config};
  try {
    std::filesystem::create_directory(Runtime);
    std::filesystem::permissions(Runtime, std::filesystem::perms::owner_all);
    // No X server of its own: the player must come to it as a Wayland client.
    WriteFile(Config, "output * mode --custom " + std::to_string(Width) + "x" + std::to_string(Height) +
                          "\nxwayland disable\n");
    if (getuid() == 0) {
      // The folders and config are handed over before sway starts, because sway runs as nobody and
      // has to create its sockets in Runtime and read Config.
      for (const std::string& Path : {FFolder, Runtime, Config})
        if (chown(Path.c_str(), uid_t(NobodyUid()), gid_t(NobodyGid())) != 0)
          throw std::runtime_error("cannot give " + Path + " to nobody");
      Command.insert(Command.begin(), {"setpriv", "--reuid=" + std::to_string(NobodyUid()),
                                       "--regid=" + std::to_string(NobodyGid()), "--clear-groups"});
    }
    FProgram = std::make_unique<TDesktopProgram>(
        Command, "",
        std::vector<std::string>{"HOME=" + FFolder, "XDG_RUNTIME_DIR=" + Runtime, "WLR_BACKENDS=headless",
                                 "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"});
  } catch (...) {
    RemoveFolder(FFolder);
    throw;
  }
  const bool Up = WaitUntil(
      [&] {
        // If sway dies, the wait ends at once, and the check after the wait reports the failure
        // with its log.
        if (!FProgram->Running()) return true;
        const std::string Socket = IpcSocket();
        // The socket file can exist before sway answers on it, so the sign that sway is up is a
        // successful get_version.
        return !Socket.empty() && RunCommand("swaymsg", {"-s", Socket, "-t", "get_version"}, "") == 0;
      },
      15s);
  if (!Up || !FProgram->Running()) {
    const std::string Why = FProgram->Log();
    // The program is reset before the folder is removed, so sway is gone before its files are
    // deleted.
    FProgram.reset();
    RemoveFolder(FFolder);
    throw std::runtime_error("sway did not start:\n" + Why);
  }
}

TIdleCompositor::~TIdleCompositor() {
  FProgram.reset();
  RemoveFolder(FFolder);
}

std::string TIdleCompositor::IpcSocket() const {
  return RuntimeEntry(FFolder, "sway-ipc.");
}

std::vector<std::string> TIdleCompositor::ClientEnvironment() const {
  // The socket's name, not its lock's.
  const std::string Socket = RuntimeEntry(FFolder, "wayland-", ".lock");
  // The bare "DISPLAY" unsets that variable for the client, which leaves it only the Wayland
  // socket. If no socket is found, WAYLAND_DISPLAY is set to an empty value.
  return {"XDG_RUNTIME_DIR=" + FFolder + "/runtime",
          "WAYLAND_DISPLAY=" + std::filesystem::path(Socket).filename().string(), "DISPLAY"};
}

std::string TIdleCompositor::Tree() const {
  std::string Out;
  // The exit status is ignored, so on failure the result is whatever swaymsg wrote to standard
  // output, which may be nothing.
  RunCommand("swaymsg", {"-s", IpcSocket(), "-t", "get_tree"}, "", &Out);
  return Out;
}

}  // namespace test
