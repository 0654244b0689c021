// SPDX-License-Identifier: GPL-2.0-or-later
// What the program asks of the process and the session it runs in, set up
// first thing in main, before any library opens a file or starts a thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <thread>

// Opens descriptors 0, 1 and 2 on /dev/null where they are closed, so that
// no file the program opens later (the X connection, the media) takes one
// of them and receives what is meant for standard error.
void OpenStandardDescriptors();

// A write to a pipe nobody reads fails with EPIPE instead of killing the
// program: a message that cannot be written is dropped.
void IgnoreBrokenPipes();

// The environment the program sets for the libraries it starts, given the
// environment it was started with. Where the desktop provides a session bus
// and a sound server, the libraries find them as they would anyway and
// nothing is set. Where it does not, they are told that there is none, so
// that libdbus does not autolaunch a bus (a dbus-daemon that outlives the
// program, a file in ~/.dbus) and libpulse (through ALSA's PulseAudio hook)
// neither spawns a server nor makes its runtime folders and cookie.
// Exists answers whether a socket exists at a path.
std::map<std::string, std::string> SessionEnvironment(const std::function<const char*(const char*)>& GetEnv,
                                                      const std::function<bool(const std::string&)>& Exists);

// Applies SessionEnvironment to this process's environment.
void KeepToTheSession();

// The three above, in order: what main does first.
void PrepareProcess();

// SIGTERM and SIGINT ask the program to end. The handler only writes to a
// pipe (async-signal-safe); a thread of this object reads it and runs
// OnStop once, on its own thread. Should the program still run FallbackMs
// after that (an engine that does not return), the thread ends the process
// with the status Status() gives then.
class TStopSignals {
 public:
  TStopSignals(std::function<void()> OnStop, std::function<int()> Status, int FallbackMs = 750);
  // Ignores the signals from here on (the program is ending with the status
  // it has earned) and ends the thread.
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

 private:
  void Watch();
  std::function<void()> FOnStop;
  std::function<int()> FStatus;
  int FFallbackMs;
  int FPipe[2] = {-1, -1};
  std::thread FThread;
};
