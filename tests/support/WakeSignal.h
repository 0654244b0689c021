// SPDX-License-Identifier: GPL-2.0-or-later
// Stands in for the user-interface loop where a test drives a media device
// by itself: the device's wake function posts here, and the test pumps the
// device whenever it is woken. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace test {

class TWakeSignal {
 public:
  void Wake() {
    {
      std::lock_guard<std::mutex> Guard(FLock);
      FPending = true;
      ++FCount;
    }
    FChanged.notify_all();
  }
  // Waits for a wake-up, at most TimeoutMs.
  void Wait(int TimeoutMs) {
    std::unique_lock<std::mutex> Lock(FLock);
    FChanged.wait_for(Lock, std::chrono::milliseconds(TimeoutMs), [this] { return FPending; });
    FPending = false;
  }
  // The wake-ups so far.
  int Count() {
    std::lock_guard<std::mutex> Guard(FLock);
    return FCount;
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FPending = false;
  int FCount = 0;
};

}  // namespace test
