// SPDX-License-Identifier: GPL-2.0-or-later
// The contract of IMediaDevice (media/MediaDevice.h), run on the same cases
// against every device: the fake the window's tests play with, on its manual
// clock, and the libmpv device on a real clip in real time. A case that holds
// for one and not the other is a fake that lies about the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "media/mpv/MpvDevice.h"
#include "support/Clips.h"
#include "support/FakeMediaDevice.h"
#include "support/WakeSignal.h"
#include "ui/headless/ManualClock.h"

namespace {

using media::dmNotReady;
using media::dmPaused;
using media::dmPlaying;
using media::dmStopped;

// The fake, with time that passes only when the test lets it.
class TFakeUnderTest {
 public:
  media::IMediaDevice& Device() { return FDevice; }
  std::string Media() const { return "presentation.wmv"; }
  std::string OtherMedia() const { return "other.wmv"; }
  // Lets time pass in steps of 10 ms, as the loop would, until Done() holds
  // or TimeoutMs has passed; returns Done().
  bool PassUntil(const std::function<bool()>& Done, int TimeoutMs) {
    for (int Passed = 0;; Passed += 10) {
      FDevice.Pump();
      if (Done()) return true;
      if (Passed >= TimeoutMs) return false;
      FClock.Advance(10);
    }
  }

 private:
  ui::TManualClock FClock;
  test::TFakeMedia FMedia;
  test::TFakeMediaDevice FDevice{FClock, FMedia};
};

// The libmpv device on the Wmv clip, pumped whenever it wakes the test.
class TMpvUnderTest {
 public:
  media::IMediaDevice& Device() { return FDevice; }
  std::string Media() const { return test::ClipPath(test::TClip::Wmv); }
  std::string OtherMedia() const { return test::ClipPath(test::TClip::OffsetMp4); }
  bool PassUntil(const std::function<bool()>& Done, int TimeoutMs) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
      FDevice.Pump();
      if (Done()) return true;
      if (std::chrono::steady_clock::now() >= Deadline) return false;
      FSignal.Wait(20);
    }
  }

 private:
  test::TWakeSignal FSignal;
  media::TMpvDevice FDevice{[this] { FSignal.Wake(); }};
};

template <class TUnderTest>
class MediaDeviceContract : public ::testing::Test {
 protected:
  TUnderTest Env;
  media::IMediaDevice& Device = Env.Device();

  void Open() { ASSERT_NO_THROW(Device.Open(Env.Media())); }
  void PassFor(int Ms) {
    Env.PassUntil([] { return false; }, Ms);
  }
  bool PassUntil(const std::function<bool()>& Done, int TimeoutMs) { return Env.PassUntil(Done, TimeoutMs); }
  // Plays until the position has moved at least Ms past where it was.
  void PlayFor(int Ms) {
    const std::int32_t From = Device.Position();
    Device.Play();
    ASSERT_TRUE(PassUntil([&] { return Device.Position() >= From + Ms; }, 3000 + Ms)) << "playback does not advance";
  }
  // Stopped exactly at Target, and still there a while later.
  void ExpectStoppedAt(std::int32_t Target) {
    EXPECT_EQ(Device.Mode(), dmStopped);
    EXPECT_EQ(Device.Position(), Target);
    PassFor(200);
    EXPECT_EQ(Device.Mode(), dmStopped);
    EXPECT_EQ(Device.Position(), Target);
  }
};

struct TDeviceNames {
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, TFakeUnderTest> ? "Fake" : "Mpv";
  }
};

using TDevices = ::testing::Types<TFakeUnderTest, TMpvUnderTest>;
TYPED_TEST_SUITE(MediaDeviceContract, TDevices, TDeviceNames);

// Closed, a device reads not ready; open, it is stopped at 0 with a length.
// Opening again replaces the media; closing twice is harmless.
TYPED_TEST(MediaDeviceContract, OpenAndClose) {
  auto& Device = this->Device;
  EXPECT_FALSE(Device.IsOpen());
  EXPECT_EQ(Device.Mode(), dmNotReady);

  this->Open();
  EXPECT_TRUE(Device.IsOpen());
  EXPECT_EQ(Device.Mode(), dmStopped);
  EXPECT_EQ(Device.Position(), 0);
  EXPECT_GT(Device.Length(), 0);

  this->PlayFor(200);
  ASSERT_NO_THROW(Device.Open(this->Env.OtherMedia()));
  EXPECT_TRUE(Device.IsOpen());
  EXPECT_EQ(Device.Mode(), dmStopped);
  EXPECT_EQ(Device.Position(), 0);

  Device.Close();
  EXPECT_FALSE(Device.IsOpen());
  EXPECT_EQ(Device.Mode(), dmNotReady);
  Device.Close();
  EXPECT_FALSE(Device.IsOpen());
  EXPECT_EQ(Device.Mode(), dmNotReady);
}

// Play returns at once and playback goes on by itself; Pause returns reading
// paused, and the position holds until Play.
TYPED_TEST(MediaDeviceContract, PlayAndPause) {
  auto& Device = this->Device;
  this->Open();
  Device.Play();
  EXPECT_EQ(Device.Mode(), dmPlaying);
  ASSERT_TRUE(this->PassUntil([&] { return Device.Position() >= 300; }, 3000)) << "playback does not advance";
  EXPECT_EQ(Device.Mode(), dmPlaying);

  Device.Pause();
  EXPECT_EQ(Device.Mode(), dmPaused);
  const std::int32_t PausedAt = Device.Position();
  this->PassFor(300);
  EXPECT_EQ(Device.Mode(), dmPaused);
  EXPECT_EQ(Device.Position(), PausedAt);

  Device.Play();
  EXPECT_EQ(Device.Mode(), dmPlaying);
  EXPECT_TRUE(this->PassUntil([&] { return Device.Position() > PausedAt + 100; }, 3000));
}

// Pause on a stopped device reads paused too, where it stands: after the
// open and after a seek.
TYPED_TEST(MediaDeviceContract, PauseOnAStoppedDeviceReadsPaused) {
  auto& Device = this->Device;
  this->Open();
  Device.Pause();
  EXPECT_EQ(Device.Mode(), dmPaused);
  EXPECT_EQ(Device.Position(), 0);

  const std::int32_t Target = Device.Length() / 2;
  Device.Seek(Target);
  ASSERT_EQ(Device.Mode(), dmStopped);
  Device.Pause();
  EXPECT_EQ(Device.Mode(), dmPaused);
  EXPECT_EQ(Device.Position(), Target);
  this->PassFor(200);
  EXPECT_EQ(Device.Position(), Target);

  Device.Play();
  EXPECT_EQ(Device.Mode(), dmPlaying);
  EXPECT_TRUE(this->PassUntil([&] { return Device.Position() > Target + 100; }, 3000));
}

// A seek clamps its target to [0, Length()] and leaves the device stopped
// exactly there until something moves it, from a stopped device as from a
// playing one.
TYPED_TEST(MediaDeviceContract, SeekLandsStoppedExactlyOnTheTarget) {
  auto& Device = this->Device;
  this->Open();
  const std::int32_t Length = Device.Length();
  struct TCase {
    const char* Name;
    std::int32_t Target;
    std::int32_t Expected;
    bool Playing;
  };
  const TCase Cases[] = {
      {"Middle", Length / 2 + 7, Length / 2 + 7, false},
      {"Zero", 0, 0, false},
      {"LastMs", Length - 1, Length - 1, false},
      {"Length", Length, Length, false},
      {"BeforeTheStart", -500, 0, false},
      {"PastTheEnd", Length + 5000, Length, false},
      {"MiddleWhilePlaying", Length / 3, Length / 3, true},
      {"ZeroWhilePlaying", 0, 0, true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    if (Case.Playing) {
      Device.Seek(Length / 4);
      this->PlayFor(200);
    }
    Device.Seek(Case.Target);
    this->ExpectStoppedAt(Case.Expected);
    EXPECT_EQ(Device.Length(), Length);
  }
}

// A seek runs also to where the device already is: playback stops there,
// and Play goes on from the target itself.
TYPED_TEST(MediaDeviceContract, SeekToTheCurrentPositionStopsAndPlayGoesOnFromThere) {
  auto& Device = this->Device;
  this->Open();
  this->PlayFor(300);
  const std::int32_t Here = Device.Position();
  Device.Seek(Here);
  this->ExpectStoppedAt(Here);

  Device.Play();
  EXPECT_EQ(Device.Mode(), dmPlaying);
  std::int32_t Lowest = Device.Position();
  ASSERT_TRUE(this->PassUntil(
      [&] {
        Lowest = std::min(Lowest, Device.Position());
        return Device.Position() >= Here + 200;
      },
      3000));
  EXPECT_GE(Lowest, Here);
}

// While playing, the position only grows and stays within [0, Length()].
TYPED_TEST(MediaDeviceContract, PositionGrowsWithinTheMedia) {
  auto& Device = this->Device;
  this->Open();
  const std::int32_t Length = Device.Length();
  Device.Seek(Length - 800);
  Device.Play();
  std::int32_t Last = Device.Position();
  this->PassUntil(
      [&] {
        const std::int32_t Now = Device.Position();
        EXPECT_GE(Now, Last);
        EXPECT_GE(Now, 0);
        EXPECT_LE(Now, Length);
        Last = Now;
        return Device.Mode() == dmStopped;
      },
      5000);
  EXPECT_EQ(Last, Length);
}

// At the end the device reads exactly the length and stopped; Play and Pause
// there change nothing. A seek to 0 then plays again.
TYPED_TEST(MediaDeviceContract, TheEndAndPlayAfterIt) {
  auto& Device = this->Device;
  this->Open();
  const std::int32_t Length = Device.Length();
  Device.Seek(Length - 400);
  Device.Play();
  ASSERT_TRUE(this->PassUntil([&] { return Device.Mode() == dmStopped; }, 5000)) << "the end never came";
  EXPECT_EQ(Device.Position(), Length);

  Device.Play();
  this->ExpectStoppedAt(Length);
  Device.Pause();
  this->ExpectStoppedAt(Length);

  Device.Seek(0);
  this->ExpectStoppedAt(0);
  Device.Play();
  EXPECT_EQ(Device.Mode(), dmPlaying);
  EXPECT_TRUE(this->PassUntil([&] { return Device.Position() >= 300; }, 3000)) << "the replay does not advance";
  EXPECT_EQ(Device.Mode(), dmPlaying);
}

}  // namespace
