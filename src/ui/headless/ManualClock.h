// SPDX-License-Identifier: GPL-2.0-or-later
// A clock for tests, which moves only when the test moves it. Test-only: it
// is part of the test support, never of the program.
#pragma once

#include <cstdint>

#include "ui/Clock.h"

namespace ui {

// A clock that stands still until told to move.
class TManualClock : public IClock {
 public:
  explicit TManualClock(std::int64_t StartMs = 1000000) : FNow(StartMs) {}
  std::int64_t NowMs() const override { return FNow; }
  void Advance(std::int64_t Ms) { FNow += Ms; }
  void AdvanceTo(std::int64_t Ms) {
    if (Ms > FNow) FNow = Ms;
  }

 private:
  std::int64_t FNow;
};

}  // namespace ui
