// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/Xvfb.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/Files.h"
#include "support/Process.h"

namespace test {

namespace {

using TClock = std::chrono::steady_clock;
constexpr auto StartTimeout = std::chrono::seconds(10);

// Waits up to Timeout for Pid to end; true when it has been reaped.
bool Reap(pid_t Pid, std::chrono::milliseconds Timeout) {
  const auto Deadline = TClock::now() + Timeout;
  for (;;) {
    const pid_t Done = waitpid(Pid, nullptr, WNOHANG);
    if (Done == Pid || (Done < 0 && errno == ECHILD)) return true;
    if (TClock::now() >= Deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Stop(pid_t Pid) {
  if (Pid <= 0) return;
  kill(Pid, SIGTERM);
  if (Reap(Pid, std::chrono::seconds(3))) return;
  kill(Pid, SIGKILL);
  Reap(Pid, std::chrono::seconds(3));
}

}  // namespace

TXvfb::TXvfb(int Width, int Height) : FWidth(Width), FHeight(Height) {
  const std::string Exe = FindProgram("Xvfb");
  if (Exe.empty()) throw std::runtime_error("Xvfb is not installed");
  // A white root shows any part of the screen a window fails to cover; no
  // cursor sprite spoils grabbed pixels; no reset when the last client leaves,
  // so the next test client finds the same server.
  const std::string Screen = std::to_string(Width) + "x" + std::to_string(Height) + "x24";
  Start(Exe, {"-screen", "0", Screen, "-wr", "-nocursor", "-noreset", "-nolisten", "tcp"}, "Xvfb " + Screen);
}

TXvfb::TXvfb(const std::string& Exe, const std::vector<std::string>& Arguments, int Width, int Height)
    : FWidth(Width), FHeight(Height) {
  Start(Exe, Arguments, Exe);
}

void TXvfb::Start(const std::string& Exe, const std::vector<std::string>& Arguments, const std::string& What) {
  const char* TmpDir = std::getenv("TMPDIR");
  std::string LogTemplate = std::string(TmpDir && *TmpDir ? TmpDir : "/tmp") + "/xvfb-log-XXXXXX";
  std::vector<char> LogName(LogTemplate.begin(), LogTemplate.end());
  LogName.push_back('\0');
  const int LogFd = mkstemp(LogName.data());
  if (LogFd < 0) throw std::runtime_error("cannot create the Xvfb log file");
  FLogPath = LogName.data();

  int Ready[2];
  if (pipe2(Ready, O_CLOEXEC) != 0) {
    close(LogFd);
    unlink(FLogPath.c_str());
    throw std::runtime_error("cannot create a pipe for " + What);
  }

  // Everything the child needs is made before fork: a test process has
  // threads, and only async-signal-safe calls are allowed in between.
  std::vector<std::string> Args = {Exe, "-displayfd", std::to_string(Ready[1])};
  Args.insert(Args.end(), Arguments.begin(), Arguments.end());
  const std::vector<char*> Argv = CStrings(Args);
  const pid_t Parent = getpid();

  FPid = fork();
  if (FPid == 0) {
    // The server must not outlive a test process that crashes or is killed
    // by a timeout: it would hold the test's output open and its display.
    if (!AttachChildToTest(Parent, LogFd)) _exit(127);
    fcntl(Ready[1], F_SETFD, 0);
    execv(Exe.c_str(), Argv.data());
    _exit(127);
  }
  close(LogFd);
  close(Ready[1]);
  if (FPid < 0) {
    close(Ready[0]);
    unlink(FLogPath.c_str());
    throw std::runtime_error("cannot start " + What);
  }

  const auto Deadline = TClock::now() + StartTimeout;
  const auto Fail = [&](const std::string& Why) {
    close(Ready[0]);
    Stop(FPid);
    const std::string Log = ReadFile(FLogPath);
    unlink(FLogPath.c_str());
    throw std::runtime_error(What + ": " + Why + "\n" + Log);
  };

  // The server writes its display number once it listens.
  std::string Number;
  while (Number.empty() || Number.back() != '\n') {
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
    if (Left <= 0) Fail("no display number in time");
    pollfd P{Ready[0], POLLIN, 0};
    const int Polled = poll(&P, 1, int(Left));
    if (Polled < 0 && errno == EINTR) continue;
    if (Polled <= 0) continue;
    char Buffer[16];
    const ssize_t Got = read(Ready[0], Buffer, sizeof Buffer);
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) Fail("exited while starting");
    Number.append(Buffer, std::size_t(Got));
  }
  close(Ready[0]);
  Number.pop_back();
  FDisplay = ":" + Number;

  for (;;) {
    if (::Display* Connection = XOpenDisplay(FDisplay.c_str())) {
      XCloseDisplay(Connection);
      break;
    }
    if (TClock::now() >= Deadline) Fail("does not accept connections on " + FDisplay);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TXvfb::~TXvfb() {
  Stop(FPid);
  unlink(FLogPath.c_str());
}

void TXvfb::SetDisplayEnv() const {
  setenv("DISPLAY", FDisplay.c_str(), 1);
}

}  // namespace test
