// SPDX-License-Identifier: GPL-2.0-or-later
#include "entry/Session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace {

// The write end of the stop pipe, for the signal handler.
volatile sig_atomic_t StopPipe = -1;

// Async-signal-safe: one byte to the pipe, errno kept. A full pipe already
// holds the news.
void OnStopSignal(int) {
  const int Saved = errno;
  const char Byte = 's';
  if (StopPipe >= 0) (void)!write(StopPipe, &Byte, 1);
  errno = Saved;
}

constexpr int StopSignals[] = {SIGTERM, SIGINT};

// A socket at Path that belongs to this user, as libdbus and libpulse
// require of the session's sockets in the runtime folder.
bool OwnSocket(const std::string& Path) {
  struct stat Info {};
  return lstat(Path.c_str(), &Info) == 0 && S_ISSOCK(Info.st_mode) && Info.st_uid == getuid();
}

bool Set(const char* Value) {
  return Value && *Value;
}

}  // namespace

void OpenStandardDescriptors() {
  for (int Fd = 0; Fd <= 2; ++Fd) {
    if (fcntl(Fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, as the lower ones are open.
    const int Null = open("/dev/null", Fd == 0 ? O_RDONLY : O_WRONLY);
    if (Null >= 0 && Null != Fd) {
      dup2(Null, Fd);
      close(Null);
    }
  }
}

void IgnoreBrokenPipes() {
  signal(SIGPIPE, SIG_IGN);
}

std::map<std::string, std::string> SessionEnvironment(const std::function<const char*(const char*)>& GetEnv,
                                                      const std::function<bool(const std::string&)>& Exists) {
  std::map<std::string, std::string> Changes;
  const char* Runtime = GetEnv("XDG_RUNTIME_DIR");
  const std::string RuntimeDir = Set(Runtime) ? Runtime : "";

  // The session bus: the one named, or the user's bus in the runtime folder,
  // which libdbus finds by itself. Otherwise libdbus would run
  // `dbus-launch --autolaunch`; an address that refuses every connection
  // (no socket can be at /dev/null) tells it there is no bus.
  if (!Set(GetEnv("DBUS_SESSION_BUS_ADDRESS")) && (RuntimeDir.empty() || !Exists(RuntimeDir + "/bus")))
    Changes["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/dev/null";

  // The sound server: the one named, or a PulseAudio (or PipeWire's
  // PulseAudio) socket where libpulse looks for one. Otherwise libpulse,
  // asked by ALSA's PulseAudio hook or the engine, would make its runtime
  // folders and cookie, or spawn a server; a named server that refuses the
  // connection makes it try nothing else, and ALSA falls back to its devices.
  if (!Set(GetEnv("PULSE_SERVER"))) {
    const char* PulseRuntime = GetEnv("PULSE_RUNTIME_PATH");
    std::string Socket;
    if (Set(PulseRuntime))
      Socket = std::string(PulseRuntime) + "/native";
    else if (!RuntimeDir.empty())
      Socket = RuntimeDir + "/pulse/native";
    const bool Found = (!Socket.empty() && Exists(Socket)) || Exists("/var/run/pulse/native");
    if (!Found) Changes["PULSE_SERVER"] = "unix:/dev/null";
  }
  return Changes;
}

void KeepToTheSession() {
  const auto Changes = SessionEnvironment([](const char* Name) { return std::getenv(Name); }, OwnSocket);
  for (const auto& [Name, Value] : Changes) setenv(Name.c_str(), Value.c_str(), 1);
}

void PrepareProcess() {
  OpenStandardDescriptors();
  IgnoreBrokenPipes();
  KeepToTheSession();
}

TStopSignals::TStopSignals(std::function<void()> OnStop, std::function<int()> Status, int FallbackMs)
    : FOnStop(std::move(OnStop)), FStatus(std::move(Status)), FFallbackMs(FallbackMs) {
  if (pipe2(FPipe, O_CLOEXEC) != 0) return;
  fcntl(FPipe[1], F_SETFL, O_NONBLOCK);
  StopPipe = FPipe[1];
  FThread = std::thread([this] { Watch(); });
  struct sigaction Action {};
  Action.sa_handler = OnStopSignal;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = SA_RESTART;
  for (int Signal : StopSignals) sigaction(Signal, &Action, nullptr);
}

TStopSignals::~TStopSignals() {
  if (FPipe[0] < 0) return;
  // From here the program ends by itself, with the status it has earned.
  for (int Signal : StopSignals) signal(Signal, SIG_IGN);
  StopPipe = -1;
  // The end: closing the write end lets the thread's read return 0.
  close(FPipe[1]);
  FThread.join();
  close(FPipe[0]);
}

void TStopSignals::Watch() {
  char Byte = 0;
  ssize_t Got;
  do Got = read(FPipe[0], &Byte, 1);
  while (Got < 0 && errno == EINTR);
  if (Got != 1) return;  // the program ends by itself
  FOnStop();
  // Wait for the end of the program (the write end closing) at most
  // FallbackMs; past that, end it here.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FFallbackMs);
  for (;;) {
    const auto Left =
        std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now()).count();
    if (Left <= 0) break;
    pollfd Read{FPipe[0], POLLIN, 0};
    if (poll(&Read, 1, int(Left)) > 0) {
      do Got = read(FPipe[0], &Byte, 1);
      while (Got < 0 && errno == EINTR);
      if (Got == 0) return;  // closed: the program is ending
      // Another signal: go on waiting out the same time.
    }
  }
  _exit(FStatus());
}
