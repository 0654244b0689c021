// SPDX-License-Identifier: GPL-2.0-or-later
// A desktop's idle service for a test, on buses of its own: xscreensaver's
// bus service, which implements org.freedesktop.ScreenSaver on a private
// session bus, and optionally the xscreensaver daemon, which starts that
// service itself and blanks the screen after its timeout.
//
// The bus service asks the login manager (org.freedesktop.login1) on the
// system bus for a sleep lock and ends without one; a private bus stands in
// for the system bus, with a stand-in login manager that grants the lock.
// Everything ends with the object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/Desktop.h"

namespace test {

// Whether the programs are installed (scripts/deps).
bool IdleServiceInstalled();

class TIdleService {
 public:
  // With DaemonTimeoutSeconds 0 only the bus service runs on Display;
  // otherwise the xscreensaver daemon with that timeout (blanking only, no
  // lock, no fade). Returns once org.freedesktop.ScreenSaver is on the
  // session bus (and the daemon answers); throws std::runtime_error, with
  // the logs, when not within 15 s.
  TIdleService(const std::string& Display, int DaemonTimeoutSeconds = 0);
  ~TIdleService();
  TIdleService(const TIdleService&) = delete;
  TIdleService& operator=(const TIdleService&) = delete;

  // The variables that lead a client to the session bus.
  std::vector<std::string> ClientEnvironment() const;
  // What the service (and the daemon) logged so far: every inhibit with
  // the application's name and reason, every blanking.
  std::string Log() const;

 private:
  void Stop();
  std::string FFolder;
  std::unique_ptr<TDesktopProgram> FSystemBus;
  std::unique_ptr<TDesktopProgram> FSessionBus;
  std::unique_ptr<TDesktopProgram> FLoginManager;
  std::unique_ptr<TDesktopProgram> FService;
};

}  // namespace test
