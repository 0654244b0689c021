// SPDX-License-Identifier: GPL-2.0-or-later
// Time for the framework and the program.
//
// Every delay the program measures (timer deadlines, the bar's hide delay, the
// pause before playback resumes after a seek) is taken from one injected,
// monotonic clock: setting the wall clock or a daylight-saving switch moves none
// of them. Tests inject a clock that moves only when they advance it
// (ui/headless/ManualClock.h).
#pragma once

#include <cstdint>

namespace ui {

class IClock {
 public:
  virtual ~IClock() = default;
  // Milliseconds since an arbitrary fixed origin; never goes backwards.
  virtual std::int64_t NowMs() const = 0;
};

// The system's monotonic clock.
class TSteadyClock : public IClock {
 public:
  std::int64_t NowMs() const override;
};

// A moment or a span as a fractional count of days (1.0 = one day), the
// program's own measure of time.
using TDateTime = double;

constexpr TDateTime MsPerDay = 86400000.0;
constexpr TDateTime MsToDateTime(std::int64_t Ms) {
  return TDateTime(Ms) / MsPerDay;
}

// "Now" on the application's clock, as a date-time.
TDateTime Now();

}  // namespace ui
