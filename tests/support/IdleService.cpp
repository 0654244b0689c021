// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/IdleService.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/Process.h"

namespace test {

using namespace std::chrono_literals;

namespace {

// Builds an idle service for a test under a new temporary folder. Two dbus-daemon instances put
// their sockets in that folder: one serves as the system bus and the other as the session bus. A
// Python GLib program owns org.freedesktop.login1 on the system bus and answers each Inhibit call
// with one end of a fresh pipe, keeping the other end. Then either xscreensaver-systemd runs
// alone, or the xscreensaver daemon runs with generated settings. Each step waits until the
// previous one is ready, and any failure calls Stop, which tears everything down in reverse order
// and deletes the folder.
constexpr const char* BusService = "/usr/libexec/xscreensaver/xscreensaver-systemd";
// Debian's interpreter, which the GObject bindings (python3-gi) belong to.
constexpr const char* Python = "/usr/bin/python3";

// The login manager as far as the bus service uses it: Inhibit hands out a
// lock, a descriptor whose other end the manager keeps; PrepareForSleep is
// never sent.
constexpr const char* LoginManager = R"(
import os
from gi.repository import Gio, GLib
XML = '''<node><interface name="org.freedesktop.login1.Manager">
<method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="h" direction="out"/></method>
<signal name="PrepareForSleep"><arg type="b"/></signal></interface></node>'''
locks = []
def call(conn, sender, path, interface, method, arguments, invocation):
    kept, given = os.pipe()
    locks.append(kept)
    invocation.return_value_with_unix_fd_list(GLib.Variant('(h)', (0,)), Gio.UnixFDList.new_from_array([given]))
bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
bus.register_object('/org/freedesktop/login1', Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], call, None, None)
Gio.bus_own_name_on_connection(bus, 'org.freedesktop.login1', 0, lambda *_: print('owned', flush=True), None)
GLib.MainLoop().run()
)";

// Makes a private folder such as "<TMPDIR>/idle-" followed by six characters that mkdtemp fills
// in, to hold the bus sockets.
std::string MakeFolder() {
  const char* TmpDir = std::getenv("TMPDIR");
  std::string Template = std::string(TmpDir && *TmpDir ? TmpDir : "/tmp") + "/idle-XXXXXX";
  if (!mkdtemp(Template.data())) throw std::runtime_error("cannot make a temporary folder");
  return Template;
}

std::unique_ptr<TDesktopProgram> StartBus(const std::string& Socket) {
  auto Bus = std::make_unique<TDesktopProgram>(
      std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + Socket},
      "");
  // The bus is ready once its socket file exists. An exit also ends the wait, and the second
  // Running check turns both an exit and a timeout into an exception that carries the log.
  if (!WaitUntil([&] { return access(Socket.c_str(), F_OK) == 0 || !Bus->Running(); }, 10s) || !Bus->Running())
    throw std::runtime_error("the bus did not start:\n" + Bus->Log());
  return Bus;
}

}  // namespace

bool IdleServiceInstalled() {
  for (const char* Program :
       {"/usr/bin/dbus-daemon", "/usr/bin/xscreensaver", "/usr/bin/xscreensaver-command", BusService, Python})
    if (access(Program, X_OK) != 0) return false;
  // Having the interpreter is not enough; it must also be able to import Gio from the GObject
  // bindings.
  return RunCommand("env", {Python, "-c", "from gi.repository import Gio"}, "") == 0;
}

TIdleService::TIdleService(const std::string& Display, int DaemonTimeoutSeconds) {
  FFolder = MakeFolder();
  try {
    // The system bus is started first, because the login manager must be on it before the service
    // asks for a lock.
    FSystemBus = StartBus(FFolder + "/system");
    FSessionBus = StartBus(FFolder + "/session");
    const std::string System = "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + FFolder + "/system";
    // The login manager gets only the system bus address. It prints "owned" from its name-acquired
    // callback, with flush, so the line reaches the log at once.
    FLoginManager = std::make_unique<TDesktopProgram>(std::vector<std::string>{"env", Python, "-c", LoginManager}, "",
                                                      std::vector<std::string>{System});
    if (!WaitUntil([&] { return FLoginManager->Log().find("owned") != std::string::npos || !FLoginManager->Running(); },
                   15s) ||
        !FLoginManager->Running())
      throw std::runtime_error("the stand-in login manager did not start:\n" + FLoginManager->Log());
    // The service is given both buses: the session bus through ClientEnvironment, and the private
    // system bus where the Python login manager runs.
    std::vector<std::string> Env = ClientEnvironment();
    Env.push_back(System);
    // 0 runs the bus service alone. Any other value runs the daemon; for example, 30 produces
    // "timeout: 0:00:30" in the settings.
    if (DaemonTimeoutSeconds == 0) {
      FService =
          std::make_unique<TDesktopProgram>(std::vector<std::string>{"env", BusService, "-verbose"}, Display, Env);
    } else {
      // Its settings file in the fresh HOME, then the daemon, which starts
      // the bus service and the blanking itself.
      const std::string Settings = "timeout: 0:00:" + std::to_string(DaemonTimeoutSeconds) +
                                   "\\nmode: blank\\nlock: False\\nsplash: False\\nfade: False\\nunfade: False\\n";
      // The settings contain backslash-n sequences, which printf turns into newlines in
      // $HOME/.xscreensaver. exec makes xscreensaver take the place of the shell, so the program
      // object follows the daemon itself.
      FService = std::make_unique<TDesktopProgram>(
          std::vector<std::string>{"sh", "-c",
                                   "printf '" + Settings +
                                       "' > \"$HOME/.xscreensaver\" && exec xscreensaver -no-splash "
                                       "-verbose"},
          Display, Env);
    }
    const bool Up = WaitUntil(
        [&] {
          if (!FService->Running()) return true;
          // The registration line in the log marks readiness. With the daemon,
          // xscreensaver-command -time must also succeed, run with the same HOME as the service.
          if (Log().find("registered as \"org.freedesktop.ScreenSaver\"") == std::string::npos) return false;
          return DaemonTimeoutSeconds == 0 ||
                 RunCommand("xscreensaver-command", {"-time"}, Display, nullptr, {"HOME=" + FService->Home()}) == 0;
        },
        15s);
    // A service that exited during the wait also ends up here, and the exception carries its log.
    if (!Up || !FService->Running()) throw std::runtime_error("the idle service did not start:\n" + Log());
  } catch (...) {
    // Stop can handle a partly built object, because calling reset on an empty unique_ptr does
    // nothing.
    Stop();
    throw;
  }
}

TIdleService::~TIdleService() {
  Stop();
}

void TIdleService::Stop() {
  // The service before the buses it is on.
  FService.reset();
  // The login manager is stopped before the system bus it is registered on.
  FLoginManager.reset();
  FSessionBus.reset();
  // Both buses are stopped before their socket folder is deleted.
  FSystemBus.reset();
  // Errors are ignored, so a folder that is already gone does not stop the teardown.
  std::error_code Ignored;
  std::filesystem::remove_all(FFolder, Ignored);
}

std::vector<std::string> TIdleService::ClientEnvironment() const {
  // A path address leads clients to this private session bus and not to a desktop's own.
  return {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + FFolder + "/session"};
}

std::string TIdleService::Log() const {
  // Returns an empty string when no service object exists, for example after Stop.
  return FService ? FService->Log() : std::string();
}

}  // namespace test
