// SPDX-License-Identifier: GPL-2.0-or-later
// The engine played end to end again and again, as a presentation left
// running restarts it: memory must not grow with the rounds. The media plays
// many times faster than real time, and still the run takes over two
// minutes: it runs only when CORVELLE_SOAK is set (`make soak`), and is
// skipped otherwise.
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "media/mpv/MpvDevice.h"
#include "support/RealPlayer.h"
#include "support/WakeSignal.h"

namespace {

using TClock = std::chrono::steady_clock;

// The resident set of this process, in kB.
long ResidentKb() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("VmRSS:", 0) == 0) return std::stol(Line.substr(6));
  return -1;
}

}  // namespace

// 200 rounds of the 20 s sample, each played to its end and restarted as the
// play button restarts it (seek to 0, play); every tenth round the device is
// closed and opened again. The resident memory after the first ten rounds,
// once everything has been made once, is within 10 % of that at the end.
TEST(Soak, TheSamplePlayedAndRestartedTwoHundredTimesKeepsItsMemory) {
  if (!std::getenv("CORVELLE_SOAK")) GTEST_SKIP() << "set CORVELLE_SOAK to run the soak (make soak)";
  // One malloc arena: the engine's threads, made anew with every open, would
  // otherwise each take an arena of their own until the allocator's limit,
  // some 30 MB of resident memory over the first 30 rounds that is the
  // allocator's warming up, not the program's growth.
  mallopt(M_ARENA_MAX, 1);
  constexpr int Total = 200;
  constexpr double Speed = 100;
  test::TWakeSignal Wakes;
  media::TMpvDevice Device([&] { Wakes.Wake(); });
  auto Open = [&] {
    Device.Open(test::SamplePath());
    Device.SetPlaybackSpeed(Speed);
    Device.SetOutputSize(64, 48);
  };
  ASSERT_NO_THROW(Open());
  const auto Start = TClock::now();
  long AfterTen = -1;
  for (int Round = 1; Round <= Total; ++Round) {
    Device.Play();
    const auto Deadline = TClock::now() + std::chrono::seconds(30);
    while (Device.Mode() != media::dmStopped && TClock::now() < Deadline) {
      Device.Pump();
      Wakes.Wait(20);
    }
    ASSERT_EQ(Device.Mode(), media::dmStopped) << "round " << Round << " never ended";
    ASSERT_EQ(Device.Position(), Device.Length()) << "round " << Round;
    if (Round % 10 == 0) {
      Device.Close();
      ASSERT_NO_THROW(Open()) << "round " << Round;
    } else {
      Device.Seek(0);
    }
    if (Round == 10) AfterTen = ResidentKb();
    if (Round % 10 == 0) std::printf("round %d: resident %ld kB\n", Round, ResidentKb());
  }
  const long AtEnd = ResidentKb();
  const double Seconds = std::chrono::duration<double>(TClock::now() - Start).count();
  std::printf("%d rounds in %.1f s; resident %ld kB after 10 rounds, %ld kB at the end\n", Total, Seconds, AfterTen,
              AtEnd);
  EXPECT_LE(std::labs(AtEnd - AfterTen), AtEnd / 10);
}
