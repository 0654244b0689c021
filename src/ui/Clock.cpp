// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/Clock.h"

#include <chrono>

#include "ui/Forms.h"

namespace ui {

std::int64_t TSteadyClock::NowMs() const {
  using namespace std::chrono;
  // Truncated to whole milliseconds; only differences between two readings carry meaning.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TDateTime Now() {
  // Dereferences Application, so one must exist before this is called.
  return MsToDateTime(Application->Clock().NowMs());
}

}  // namespace ui
