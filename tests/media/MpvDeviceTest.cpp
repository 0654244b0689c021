// SPDX-License-Identifier: GPL-2.0-or-later
// TMpvDevice against real clips: opening and its failures, the transport,
// exact seeks, the end of the media and the pictures. These tests play media
// in real time; every wait polls against a deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "media/mpv/MpvDevice.h"
#include "media/mpv/MpvGlTarget.h"
#include "support/Clips.h"
#include "support/Files.h"
#include "support/WakeSignal.h"

namespace {

using media::EMediaError;
using media::TMpvDevice;
using test::ClipPath;
using test::TClip;
using test::TWakeSignal;

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class MpvDeviceTest : public ::testing::Test {
 protected:
  // Pumps the device as the user-interface loop does until Condition holds
  // or TimeoutMs passes; returns Condition(). Rechecks at least every 20 ms,
  // for conditions that only time makes true.
  bool PumpUntil(const std::function<bool()>& Condition, int TimeoutMs) {
    const std::int64_t Deadline = NowMs() + TimeoutMs;
    for (;;) {
      Device.Pump();
      if (Condition()) return true;
      if (NowMs() >= Deadline) return false;
      Signal.Wait(20);
    }
  }
  // Pumps for DurationMs whatever happens.
  void PumpFor(int DurationMs) {
    PumpUntil([] { return false; }, DurationMs);
  }
  // Opens the clip; a failure here is a failure of the test's premise.
  void OpenClip(TClip Clip) { ASSERT_NO_THROW(Device.Open(ClipPath(Clip))) << test::ClipName(Clip); }

  TWakeSignal Signal;
  TMpvDevice Device{[this] { Signal.Wake(); }};
};

// ---------------------------------------------------------------------------
// Opening

// A copy of the Wmv clip whose path contains "://": ClipDir()/http:/ + /video.wmv.
std::string UrlLikeLocalClip() {
  const std::string Folder = test::ClipDir() + "/http:";
  std::filesystem::create_directories(Folder);
  std::filesystem::copy_file(ClipPath(TClip::Wmv), Folder + "/video.wmv", std::filesystem::copy_options::skip_existing);
  return Folder + "//video.wmv";
}

struct TOpenFailure {
  const char* Name;
  std::function<std::string()> Path;
};

void PrintTo(const TOpenFailure& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class MpvDeviceOpenFailureTest : public MpvDeviceTest, public ::testing::WithParamInterface<TOpenFailure> {};

// Every kind of bad media fails with EMediaError, quickly, and leaves the
// device closed and reusable.
TEST_P(MpvDeviceOpenFailureTest, FailsQuicklyAndLeavesTheDeviceClosed) {
  const std::string Path = GetParam().Path();
  const std::int64_t Start = NowMs();
  try {
    Device.Open(Path);
    FAIL() << "Open succeeded for " << Path;
  } catch (const EMediaError& E) {
    EXPECT_STRNE(E.what(), "");
  }
  EXPECT_LT(NowMs() - Start, 3000) << "Open took too long to fail";

  EXPECT_FALSE(Device.IsOpen());
  EXPECT_EQ(Device.Mode(), media::dmNotReady);
  EXPECT_EQ(Device.Video(), nullptr);
  EXPECT_EQ(Device.FramePixels(), nullptr);
  EXPECT_FALSE(Device.Pump());

  // Nothing of the failure sticks to the device.
  OpenClip(TClip::Wmv);
  EXPECT_TRUE(Device.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    BadMedia, MpvDeviceOpenFailureTest,
    ::testing::Values(TOpenFailure{"Corrupt", [] { return ClipPath(TClip::Corrupt); }},
                      TOpenFailure{"Empty", [] { return ClipPath(TClip::Empty); }},
                      TOpenFailure{"Text", [] { return ClipPath(TClip::Text); }},
                      // A playlist naming a playable clip is no media itself.
                      TOpenFailure{"Playlist", [] { return ClipPath(TClip::Playlist); }},
                      TOpenFailure{"Directory", [] { return ClipPath(TClip::Directory); }},
                      // Reading it would block until a writer comes.
                      TOpenFailure{"Fifo", [] { return ClipPath(TClip::Fifo); }},
                      // Endless; mpv would read it for over a second.
                      TOpenFailure{"DevZero", [] { return std::string("/dev/zero"); }},
                      TOpenFailure{"Missing", [] { return test::ClipDir() + "/missing.wmv"; }},
                      TOpenFailure{"EmptyName", [] { return std::string(); }},
                      TOpenFailure{"Url", [] { return std::string("http://127.0.0.1:9/video.wmv"); }},
                      // Names a real local file (folder "http:"), yet reads as a URL.
                      TOpenFailure{"UrlLikeLocalPath", [] { return UrlLikeLocalClip(); }}),
    [](const ::testing::TestParamInfo<TOpenFailure>& Info) { return std::string(Info.param.Name); });

// Media that does not settle within the device's time limit is a failure,
// and the engine left mid-open is torn down promptly.
TEST_F(MpvDeviceTest, OpenGivesUpAfterItsTimeLimit) {
  TMpvDevice Impatient([this] { Signal.Wake(); }, /*OpenTimeoutMs=*/1);
  const std::int64_t Start = NowMs();
  EXPECT_THROW(Impatient.Open(ClipPath(TClip::Wmv)), EMediaError);
  EXPECT_LT(NowMs() - Start, 2000);
  EXPECT_FALSE(Impatient.IsOpen());
  EXPECT_EQ(Impatient.Mode(), media::dmNotReady);

  const std::int64_t CloseStart = NowMs();
  Impatient.Close();
  EXPECT_LT(NowMs() - CloseStart, 1000);
}

struct TOpenCase {
  TClip Clip;
  bool HasVideo;
};

void PrintTo(const TOpenCase& Case, std::ostream* Out) {
  *Out << test::ClipName(Case.Clip);
}

class MpvDeviceOpenTest : public MpvDeviceTest, public ::testing::WithParamInterface<TOpenCase> {};

// An opened device is stopped at 0 with the container's duration as its
// length in whole milliseconds and, for video, the first picture rendered at
// the default output size.
TEST_P(MpvDeviceOpenTest, OpensStoppedAtTheStart) {
  const TOpenCase& Case = GetParam();
  OpenClip(Case.Clip);

  EXPECT_TRUE(Device.IsOpen());
  EXPECT_EQ(Device.Mode(), media::dmStopped);
  EXPECT_EQ(Device.Position(), 0);
  EXPECT_EQ(Device.Length(), std::llround(test::ProbeDurationSeconds(ClipPath(Case.Clip)) * 1000));
  if (Case.HasVideo) {
    ASSERT_EQ(Device.Video(), &Device);
    EXPECT_NE(Device.FramePixels(), nullptr);
    EXPECT_EQ(Device.FrameWidth(), 1024);
    EXPECT_EQ(Device.FrameHeight(), 768);
    EXPECT_GE(Device.FrameStride(), 1024 * 4);
  } else {
    EXPECT_EQ(Device.Video(), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, MpvDeviceOpenTest,
                         ::testing::Values(TOpenCase{TClip::Wmv, true}, TOpenCase{TClip::OffsetMp4, true},
                                           TOpenCase{TClip::Wav, false}),
                         [](const ::testing::TestParamInfo<TOpenCase>& Info) {
                           return std::string(test::ClipName(Info.param.Clip));
                         });

// A recording without its length in the header (a browser's WebM) reads the
// time of its last picture as its length, not the few seconds the engine
// has read when it opens; it plays to that end (PlaybackTest).
TEST_F(MpvDeviceTest, ARecordingWithoutALengthReadsItsLastPicturesTime) {
  ASSERT_EQ(test::ProbeDurationSeconds(ClipPath(TClip::RecordedWebm)), 0) << "the clip states its length";
  OpenClip(TClip::RecordedWebm);
  EXPECT_GE(Device.Length(), 3000 - 80);
  EXPECT_LE(Device.Length(), 3000);
}

// Opening another file replaces the first; closing clears everything, and
// closing twice is harmless.
TEST_F(MpvDeviceTest, ReopenAndClose) {
  OpenClip(TClip::Wav);
  const std::int32_t WavLength = Device.Length();
  OpenClip(TClip::Wmv);
  EXPECT_NE(Device.Length(), WavLength);
  EXPECT_EQ(Device.Video(), &Device);

  Device.Play();
  Device.Close();
  EXPECT_FALSE(Device.IsOpen());
  EXPECT_EQ(Device.Mode(), media::dmNotReady);
  EXPECT_EQ(Device.Video(), nullptr);
  EXPECT_EQ(Device.FramePixels(), nullptr);
  Device.Close();
  EXPECT_FALSE(Device.IsOpen());
}

// The OffsetMp4 cases stand for media whose first timestamp is not 0; this
// keeps them from silently testing an ordinary file if ffmpeg changes.
TEST_F(MpvDeviceTest, OffsetClipReallyStartsAfterZero) {
  EXPECT_GT(test::ProbeStartSeconds(ClipPath(TClip::OffsetMp4)), 1.5);
}

// ---------------------------------------------------------------------------
// Transport

TEST_F(MpvDeviceTest, PlayAndPause) {
  OpenClip(TClip::Wmv);
  Device.Pause();
  EXPECT_EQ(Device.Mode(), media::dmPaused);
  EXPECT_EQ(Device.Position(), 0);

  Device.Play();
  EXPECT_EQ(Device.Mode(), media::dmPlaying);
  ASSERT_TRUE(PumpUntil([&] { return Device.Position() >= 300; }, 3000)) << "playback does not advance";

  Device.Pause();
  EXPECT_EQ(Device.Mode(), media::dmPaused);
  const std::int32_t PausedAt = Device.Position();
  PumpFor(300);
  EXPECT_EQ(Device.Position(), PausedAt);
  EXPECT_EQ(Device.Mode(), media::dmPaused);

  Device.Play();
  EXPECT_EQ(Device.Mode(), media::dmPlaying);
  EXPECT_TRUE(PumpUntil([&] { return Device.Position() > PausedAt + 100; }, 3000));
}

// The voluntary context switches of the engine's core threads so far: each
// synchronous read of the core's state wakes one.
std::int64_t CoreThreadSwitches() {
  std::int64_t Total = 0;
  for (const auto& Task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (test::ReadFile(Task.path() / "comm") != "mpv/mpv core\n") continue;
    const std::string Status = test::ReadFile(Task.path() / "status");
    const std::string Key = "voluntary_ctxt_switches:";
    const std::size_t At = Status.find(Key);
    if (At != std::string::npos) Total += std::stoll(Status.substr(At + Key.size()));
  }
  return Total;
}

// The window reads the mode and the position several times a tick. A paused
// device answers them without waking the engine's core for each (a paused
// player costs no CPU), and still reads fresh after its own commands.
TEST_F(MpvDeviceTest, APausedDeviceAnswersWithoutWakingTheCore) {
  OpenClip(TClip::Wmv);
  Device.Play();
  ASSERT_TRUE(PumpUntil([&] { return Device.Position() >= 300; }, 3000)) << "playback does not advance";
  Device.Pause();
  PumpFor(300);
  const std::int32_t PausedAt = Device.Position();
  ASSERT_GT(CoreThreadSwitches(), 0) << "the core thread is not found";

  const std::int64_t Before = CoreThreadSwitches();
  for (int Tick = 0; Tick < 100; ++Tick) {
    Device.Pump();
    EXPECT_EQ(Device.Mode(), media::dmPaused);
    EXPECT_EQ(Device.Position(), PausedAt);
    EXPECT_EQ(Device.Position(), PausedAt);
  }
  EXPECT_LT(CoreThreadSwitches() - Before, 30) << "300 reads woke the core";

  Device.Play();
  EXPECT_EQ(Device.Mode(), media::dmPlaying);
  EXPECT_TRUE(PumpUntil([&] { return Device.Position() > PausedAt + 100; }, 3000));
  // Played to the end while the reads were last taken paused.
  Device.Pause();
  EXPECT_EQ(Device.Mode(), media::dmPaused);
  Device.Seek(Device.Length() - 200);
  Device.Play();
  ASSERT_TRUE(PumpUntil([&] { return Device.Mode() == media::dmStopped; }, 3000)) << "the end never came";
  EXPECT_EQ(Device.Position(), Device.Length());
}

class MpvDevicePlaybackTest : public MpvDeviceTest, public ::testing::WithParamInterface<TClip> {};

// While playing, the position only grows and stays within [0, Length()].
TEST_P(MpvDevicePlaybackTest, PositionGrowsWithinTheMedia) {
  OpenClip(GetParam());
  const std::int32_t Length = Device.Length();
  Device.Play();

  std::vector<std::int32_t> Samples{Device.Position()};
  PumpUntil(
      [&] {
        Samples.push_back(Device.Position());
        return Samples.back() >= Samples.front() + 800;
      },
      4000);
  ASSERT_GE(Samples.back(), Samples.front() + 800) << "playback does not advance";
  for (std::size_t I = 1; I < Samples.size(); ++I) {
    EXPECT_GE(Samples[I], Samples[I - 1]) << "at sample " << I;
    EXPECT_GE(Samples[I], 0);
    EXPECT_LE(Samples[I], Length);
  }
}

// Played to the end, the device reads exactly the length and stopped, and
// stays there when Play comes without a seek. A seek to 0 then replays.
TEST_P(MpvDevicePlaybackTest, EndsExactlyAtTheLengthAndReplays) {
  OpenClip(GetParam());
  const std::int32_t Length = Device.Length();
  Device.Seek(Length - 400);
  Device.Play();
  ASSERT_TRUE(PumpUntil([&] { return Device.Mode() == media::dmStopped; }, 5000)) << "the end never came";
  EXPECT_EQ(Device.Position(), Length);

  Device.Play();
  PumpFor(300);
  EXPECT_EQ(Device.Mode(), media::dmStopped);
  EXPECT_EQ(Device.Position(), Length);

  Device.Seek(0);
  EXPECT_EQ(Device.Position(), 0);
  Device.Play();
  EXPECT_EQ(Device.Mode(), media::dmPlaying);
  EXPECT_TRUE(PumpUntil([&] { return Device.Position() > 0 && Device.Position() < Length; }, 3000));
  EXPECT_TRUE(PumpUntil([&] { return Device.Position() >= 300; }, 3000)) << "the replay does not advance";
  EXPECT_EQ(Device.Mode(), media::dmPlaying);
}

// The end wakes the loop by itself: a loop that only pumps when woken learns
// of it at once, for video (whose sound outlasts the last picture) as for
// audio-only media (which has no pictures at all).
TEST_P(MpvDevicePlaybackTest, TheEndWakesTheLoop) {
  OpenClip(GetParam());
  Device.Seek(Device.Length() - 300);
  Device.Play();
  const std::int64_t Start = NowMs();
  while (Device.Mode() != media::dmStopped && NowMs() < Start + 6000) {
    Signal.Wait(6000);
    Device.Pump();
  }
  EXPECT_EQ(Device.Mode(), media::dmStopped);
  // 300 ms of media; without a wake-up the loop would sleep on for seconds.
  EXPECT_LT(NowMs() - Start, 3000) << "the end was only noticed late";
}

INSTANTIATE_TEST_SUITE_P(Clips, MpvDevicePlaybackTest,
                         ::testing::Values(TClip::Wmv, TClip::OffsetMp4, TClip::Wav, TClip::RecordedWebm),
                         [](const ::testing::TestParamInfo<TClip>& Info) {
                           return std::string(test::ClipName(Info.param));
                         });

// ---------------------------------------------------------------------------
// Seeking

struct TSeekCase {
  const char* Name;
  TClip Clip;
  // The target, from the length.
  std::function<std::int32_t(std::int32_t)> Target;
  // Where the device must then read, from the length.
  std::function<std::int32_t(std::int32_t)> Expected;
  bool PlayFirst;
};

void PrintTo(const TSeekCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class MpvDeviceSeekTest : public MpvDeviceTest, public ::testing::WithParamInterface<TSeekCase> {};

// A seek leaves the device stopped on exactly the target, although mpv stands
// on the first picture at or after it, and nothing moves it until Play.
TEST_P(MpvDeviceSeekTest, LandsStoppedExactlyOnTheTarget) {
  const TSeekCase& Case = GetParam();
  OpenClip(Case.Clip);
  const std::int32_t Length = Device.Length();
  if (Case.PlayFirst) {
    Device.Play();
    ASSERT_TRUE(PumpUntil([&] { return Device.Position() >= 200; }, 3000));
  }

  Device.Pump();
  const std::uint64_t SerialBefore = Device.FrameSerial();
  Device.Seek(Case.Target(Length));
  const std::int32_t Expected = Case.Expected(Length);
  if (Device.Video() != nullptr) {
    // The picture at the target was rendered during the seek; the next Pump
    // tells the loop to show it.
    EXPECT_GT(Device.FrameSerial(), SerialBefore);
    EXPECT_TRUE(Device.Pump());
  }
  EXPECT_EQ(Device.Position(), Expected);
  EXPECT_EQ(Device.Mode(), media::dmStopped);
  const std::uint64_t SerialAfter = Device.FrameSerial();
  PumpFor(200);
  EXPECT_EQ(Device.Position(), Expected);
  EXPECT_EQ(Device.Mode(), media::dmStopped);
  EXPECT_EQ(Device.Length(), Length);
  // Stopped means the engine stands still too: no more pictures.
  EXPECT_EQ(Device.FrameSerial(), SerialAfter);
}

std::int32_t Zero(std::int32_t) {
  return 0;
}
std::int32_t Full(std::int32_t Length) {
  return Length;
}
std::int32_t LastMs(std::int32_t Length) {
  return Length - 1;
}
std::int32_t Middle(std::int32_t Length) {
  return Length / 2 + 7;
}

INSTANTIATE_TEST_SUITE_P(
    Targets, MpvDeviceSeekTest,
    ::testing::Values(TSeekCase{"WmvZero", TClip::Wmv, Zero, Zero, false},
                      TSeekCase{"WmvBetweenFrames", TClip::Wmv, Middle, Middle, false},
                      TSeekCase{"WmvLastMs", TClip::Wmv, LastMs, LastMs, false},
                      TSeekCase{"WmvLength", TClip::Wmv, Full, Full, false},
                      TSeekCase{"WmvWhilePlaying", TClip::Wmv, Middle, Middle, true},
                      TSeekCase{"WmvBeforeStart", TClip::Wmv, [](std::int32_t) { return -500; }, Zero, false},
                      TSeekCase{"WmvPastEnd", TClip::Wmv, [](std::int32_t L) { return L + 5000; }, Full, false},
                      TSeekCase{"Mp4Zero", TClip::OffsetMp4, Zero, Zero, true},
                      TSeekCase{"Mp4Middle", TClip::OffsetMp4, Middle, Middle, false},
                      TSeekCase{"Mp4LastMs", TClip::OffsetMp4, LastMs, LastMs, false},
                      TSeekCase{"Mp4Length", TClip::OffsetMp4, Full, Full, false},
                      TSeekCase{"WavMiddle", TClip::Wav, Middle, Middle, true}),
    [](const ::testing::TestParamInfo<TSeekCase>& Info) { return std::string(Info.param.Name); });

// Play after a seek goes on from the target itself, not from a keyframe
// before it.
TEST_F(MpvDeviceTest, PlayAfterSeekGoesOnFromTheTarget) {
  for (TClip Clip : {TClip::Wmv, TClip::OffsetMp4}) {
    SCOPED_TRACE(test::ClipName(Clip));
    OpenClip(Clip);
    const std::int32_t Target = Device.Length() - 1300;
    Device.Seek(Target);
    Device.Play();
    std::int32_t Lowest = Device.Position();
    PumpUntil(
        [&] {
          Lowest = std::min(Lowest, Device.Position());
          return Device.Position() >= Target + 200;
        },
        3000);
    EXPECT_GE(Lowest, Target);
    EXPECT_GE(Device.Position(), Target + 200);
    EXPECT_LT(Device.Position(), Target + 1000);
  }
}

// A seek runs also to where the device already is: playback stops there.
TEST_F(MpvDeviceTest, SeekToTheCurrentPositionStillStops) {
  OpenClip(TClip::Wmv);
  Device.Seek(1000);
  Device.Seek(1000);
  EXPECT_EQ(Device.Position(), 1000);
  EXPECT_EQ(Device.Mode(), media::dmStopped);

  Device.Play();
  ASSERT_TRUE(PumpUntil([&] { return Device.Position() >= 1300; }, 3000));
  const std::int32_t Here = Device.Position();
  Device.Seek(Here);
  EXPECT_EQ(Device.Mode(), media::dmStopped);
  EXPECT_EQ(Device.Position(), Here);
  PumpFor(300);
  EXPECT_EQ(Device.Position(), Here);
}

// ---------------------------------------------------------------------------
// Seeking while dragging, on a clip whose key frames lie 10 s apart

// The grey level in the middle of the device's picture.
double Level(TMpvDevice& Device) {
  const std::uint8_t* P = Device.FramePixels();
  if (P == nullptr) return -1;
  return P[(Device.FrameHeight() / 2) * Device.FrameStride() + (Device.FrameWidth() / 2) * 4];
}

// The level of the picture at or after Ms: a frame lasts 40 ms, 0.46 levels.
constexpr double LevelTolerance = 1.5;

// At the end the last picture is already shown. The window seeks to the
// length there on every play to the end; that keeps the picture, stopped at
// the length, without decoding the last group of pictures again (up to 250
// of them) to make the same picture anew.
TEST_F(MpvDeviceTest, SeekToTheLengthAtTheEndKeepsTheLastPicture) {
  OpenClip(TClip::LongGop);
  const std::int32_t Length = Device.Length();
  Device.Seek(Length - 300);
  Device.Play();
  ASSERT_TRUE(PumpUntil([&] { return Device.Mode() == media::dmStopped; }, 5000)) << "the end never came";
  PumpFor(200);
  const std::uint64_t Serial = Device.FrameSerial();
  const double LastLevel = Level(Device);
  for (std::int32_t Target : {Length, Length + 5000}) {
    SCOPED_TRACE(Target);
    Device.Seek(Target);
    EXPECT_EQ(Device.Position(), Length);
    EXPECT_EQ(Device.Mode(), media::dmStopped);
    PumpFor(200);
    EXPECT_EQ(Device.FrameSerial(), Serial) << "the last picture was decoded and rendered again";
    EXPECT_EQ(Level(Device), LastLevel);
  }
  // Anywhere else a seek still goes there, and playback goes on from it.
  Device.Seek(Length - 1000);
  EXPECT_EQ(Device.Position(), Length - 1000);
  EXPECT_GT(Device.FrameSerial(), Serial);
  Device.Play();
  ASSERT_TRUE(PumpUntil([&] { return Device.Mode() == media::dmStopped; }, 5000)) << "the end never came again";
  EXPECT_EQ(Device.Position(), Length);
}

// SeekFast ends on the exact picture of its target, shown through Pump,
// while the device reads stopped on the target throughout; nothing moves
// afterwards.
TEST_F(MpvDeviceTest, SeekFastSettlesOnTheExactPictureOfTheTarget) {
  OpenClip(TClip::LongGop);
  const std::int32_t Length = Device.Length();
  for (std::int32_t Target : {7300, 10000, 2020, 16780, 0, Length}) {
    SCOPED_TRACE(Target);
    Device.SeekFast(Target);
    EXPECT_EQ(Device.Position(), Target);
    EXPECT_EQ(Device.Mode(), media::dmStopped);
    ASSERT_TRUE(PumpUntil([&] { return !Device.SeekPending(); }, 10000));
    Device.Pump();
    EXPECT_EQ(Device.Position(), Target);
    EXPECT_EQ(Device.Mode(), media::dmStopped);
    const double Expected = test::RampLevel(std::min(Target, Length - 40) / 1000.0);
    EXPECT_NEAR(Level(Device), Expected, LevelTolerance);
    const std::uint64_t Serial = Device.FrameSerial();
    PumpFor(200);
    EXPECT_EQ(Device.FrameSerial(), Serial);
    EXPECT_EQ(Device.Position(), Target);
  }
}

// Play at once after SeekFast goes on from exactly the target, not from the
// key frame the seek showed first.
TEST_F(MpvDeviceTest, PlayRightAfterSeekFastGoesOnFromTheTarget) {
  OpenClip(TClip::LongGop);
  Device.SeekFast(7300);
  Device.Play();
  Device.Pump();
  EXPECT_NEAR(Level(Device), test::RampLevel(7.3), LevelTolerance);
  std::int32_t Lowest = Device.Position();
  double LowestLevel = Level(Device);
  ASSERT_TRUE(PumpUntil(
      [&] {
        Lowest = std::min(Lowest, Device.Position());
        LowestLevel = std::min(LowestLevel, Level(Device));
        return Device.Position() >= 7800;
      },
      5000));
  EXPECT_GE(Lowest, 7300);
  EXPECT_GE(LowestLevel, test::RampLevel(7.3) - LevelTolerance);
  EXPECT_GT(Level(Device), test::RampLevel(7.6));
}

// A seek of either kind replaces the unfinished part of a SeekFast: the
// earlier target's picture never comes back.
TEST_F(MpvDeviceTest, ALaterSeekReplacesAnUnfinishedSeekFast) {
  OpenClip(TClip::LongGop);
  Device.SeekFast(9300);
  Device.Seek(3000);
  EXPECT_FALSE(Device.SeekPending());
  EXPECT_EQ(Device.Position(), 3000);
  EXPECT_NEAR(Level(Device), test::RampLevel(3.0), LevelTolerance);
  PumpFor(300);
  EXPECT_NEAR(Level(Device), test::RampLevel(3.0), LevelTolerance);

  Device.SeekFast(8300);
  Device.SeekFast(15300);
  ASSERT_TRUE(PumpUntil([&] { return !Device.SeekPending(); }, 10000));
  PumpFor(300);
  EXPECT_EQ(Device.Position(), 15300);
  EXPECT_NEAR(Level(Device), test::RampLevel(15.3), LevelTolerance);
}

// ---------------------------------------------------------------------------
// Pictures

// Playing brings new pictures through Pump; a paused device brings none and
// stays quiet.
TEST_F(MpvDeviceTest, PicturesFlowWhilePlayingOnly) {
  OpenClip(TClip::Wmv);
  ASSERT_NE(Device.FramePixels(), nullptr);

  Device.Play();
  const std::uint64_t Start = Device.FrameSerial();
  ASSERT_TRUE(PumpUntil([&] { return Device.FrameSerial() >= Start + 10; }, 3000))
      << "pictures do not arrive while playing";

  Device.Pause();
  PumpFor(200);  // the picture due at the pause may still come
  const std::uint64_t Paused = Device.FrameSerial();
  const int WakesBefore = Signal.Count();
  PumpFor(500);
  EXPECT_EQ(Device.FrameSerial(), Paused);
  EXPECT_FALSE(Device.Pump());
  EXPECT_LE(Signal.Count() - WakesBefore, 2) << "a paused device keeps waking the loop";
  EXPECT_NE(Device.FramePixels(), nullptr);
}

// A lent target gets the current picture at once and every new one after,
// within its rows, until the lender takes it back, the size changes or the
// pixels are asked for; the device then holds no share of it, writes no more
// into it, and its own buffer shows the picture.
TEST_F(MpvDeviceTest, ALentTargetGetsThePicturesUntilItIsGivenBack) {
  OpenClip(TClip::Wmv);
  constexpr int W = 64, H = 48, Stride = W * 4 + 32;
  constexpr std::uint8_t Unwritten = 0xA5;
  std::vector<std::uint8_t> Memory(std::size_t(Stride) * H, Unwritten);
  const auto Lend = [&] { return std::make_shared<ui::TFrameTarget>(ui::TFrameTarget{Memory.data(), Stride, W, H}); };
  const auto Untouched = [&] {
    return std::all_of(Memory.begin(), Memory.end(), [](auto B) { return B == Unwritten; });
  };
  const auto PaddingUntouched = [&] {
    for (int Y = 0; Y < H; ++Y)
      for (int X = W * 4; X < Stride; ++X)
        if (Memory[std::size_t(Y) * Stride + X] != Unwritten) return false;
    return true;
  };
  const auto SameAsBuffer = [&] {
    const std::uint8_t* Own = Device.FramePixels();
    for (int Y = 0; Y < H; ++Y)
      if (!std::equal(Own + std::size_t(Y) * Device.FrameStride(), Own + std::size_t(Y) * Device.FrameStride() + W * 4,
                      Memory.begin() + std::ptrdiff_t(Y) * Stride))
        return false;
    return true;
  };
  Device.SetOutputSize(W, H);
  const auto WaitForPictures = [&](int Count) {
    const std::uint64_t Start = Device.FrameSerial();
    return PumpUntil([&] { return Device.FrameSerial() >= Start + Count; }, 3000);
  };

  // The current picture at once, within its rows; asking for the pixels
  // gives the loan back, and the buffer holds the same picture.
  auto Target = Lend();
  ASSERT_TRUE(Device.LendTarget(Target));
  EXPECT_EQ(Target.use_count(), 2);
  EXPECT_FALSE(Untouched());
  EXPECT_TRUE(PaddingUntouched());
  EXPECT_TRUE(SameAsBuffer());
  EXPECT_EQ(Target.use_count(), 1) << "asking for the pixels keeps the loan";

  // New pictures while playing go to the target.
  Target = Lend();
  ASSERT_TRUE(Device.LendTarget(Target));
  Device.Play();
  std::fill(Memory.begin(), Memory.end(), Unwritten);
  ASSERT_TRUE(WaitForPictures(3));
  EXPECT_FALSE(Untouched());
  EXPECT_TRUE(PaddingUntouched());

  // Taken back by the lender: nothing more is written there.
  Target->Pixels = nullptr;
  std::fill(Memory.begin(), Memory.end(), Unwritten);
  ASSERT_TRUE(WaitForPictures(3));
  EXPECT_TRUE(Untouched());
  EXPECT_EQ(Target.use_count(), 1);

  // A new output size gives back a target of the old one.
  Target = Lend();
  ASSERT_TRUE(Device.LendTarget(Target));
  Device.SetOutputSize(W * 2, H * 2);
  std::fill(Memory.begin(), Memory.end(), Unwritten);
  ASSERT_TRUE(WaitForPictures(3));
  EXPECT_TRUE(Untouched());
  EXPECT_EQ(Target.use_count(), 1);
  EXPECT_NE(Device.FramePixels(), nullptr);
}

// Pump reports each new picture once, and FrameSerial moves with it.
TEST_F(MpvDeviceTest, PumpReportsEachNewPicture) {
  OpenClip(TClip::Wmv);
  Device.Pump();
  const int WakesBefore = Signal.Count();
  Device.Play();
  int Reported = 0;
  std::uint64_t Serial = Device.FrameSerial();
  const std::int64_t Deadline = NowMs() + 3000;
  while (Reported < 5 && NowMs() < Deadline) {
    if (Device.Pump()) {
      ++Reported;
      EXPECT_GT(Device.FrameSerial(), Serial);
      Serial = Device.FrameSerial();
    } else {
      EXPECT_EQ(Device.FrameSerial(), Serial);
    }
    Signal.Wait(20);
  }
  EXPECT_GE(Reported, 5);
  // Each picture woke the loop.
  EXPECT_GE(Signal.Count() - WakesBefore, Reported);
}

// The picture is real video, letterboxed into the size asked for, which
// applies at once, also while paused.
TEST_F(MpvDeviceTest, RendersLetterboxedAtTheOutputSize) {
  OpenClip(TClip::Wmv);
  auto Pixel = [&](int X, int Y) {
    const std::uint8_t* P = Device.FramePixels() + Y * Device.FrameStride() + X * 4;
    return static_cast<unsigned>(P[0]) | static_cast<unsigned>(P[1]) << 8 | static_cast<unsigned>(P[2]) << 16;
  };
  ASSERT_NE(Device.FramePixels(), nullptr);
  // The 4:3 picture fills 1024 x 768: the test pattern is not black anywhere
  // near the middle.
  EXPECT_NE(Pixel(512, 384) | Pixel(300, 300) | Pixel(700, 500), 0u);

  const std::uint64_t Before = Device.FrameSerial();
  Device.SetOutputSize(640, 360);
  EXPECT_GT(Device.FrameSerial(), Before);
  ASSERT_NE(Device.FramePixels(), nullptr);
  EXPECT_EQ(Device.FrameWidth(), 640);
  EXPECT_EQ(Device.FrameHeight(), 360);
  EXPECT_GE(Device.FrameStride(), 640 * 4);
  EXPECT_EQ(Device.FrameStride() % 4, 0);
  // 4:3 into 16:9: 480 x 360 in the middle, black bars left and right.
  EXPECT_EQ(Pixel(10, 180), 0u);
  EXPECT_EQ(Pixel(629, 180), 0u);
  EXPECT_NE(Pixel(320, 180) | Pixel(200, 100) | Pixel(440, 260), 0u);
}

// A window's GL output on which the engine's OpenGL renderer cannot start:
// a context that cannot be made current (a lost or broken driver), or one
// that offers no GL functions.
class TUnusableGlOutput : public ui::IGlVideoOutput {
 public:
  explicit TUnusableGlOutput(bool CanMakeCurrent) : FCanMakeCurrent(CanMakeCurrent) {}
  bool MakeCurrent() override { return FCanMakeCurrent; }
  void DoneCurrent() override {}
  void* ProcAddress(const char*) const override { return nullptr; }
  void* X11Display() const override { return nullptr; }
  void* WaylandDisplay() const override { return nullptr; }
  bool SoftwareRenderer() const override { return false; }
  int PictureFramebuffer(int, int) override { return -1; }
  bool ReadPicture(std::uint8_t*, int, int, int) override { return false; }

 private:
  bool FCanMakeCurrent;
};

// Where the OpenGL renderer cannot be started, the device says so in one
// line and goes on with the software conversion for good: it opens, its
// pictures come as pixels, and it no longer offers the GL output, so that
// the canvas draws those pixels.
TEST_F(MpvDeviceTest, FallsBackToSoftwareWhereTheGlRendererCannotStart) {
  for (const bool CanMakeCurrent : {false, true}) {
    SCOPED_TRACE(CanMakeCurrent ? "no GL functions" : "no current context");
    TUnusableGlOutput Output(CanMakeCurrent);
    std::vector<std::string> Said;
    TMpvDevice Gl(
        [this] { Signal.Wake(); }, 15000,
        std::make_unique<media::TMpvGlTarget>(Output, [&](const std::string& Line) { Said.push_back(Line); }));
    EXPECT_EQ(Gl.GlOutput(), &Output);
    ASSERT_NO_THROW(Gl.Open(ClipPath(TClip::Wmv)));
    EXPECT_EQ(Said,
              std::vector<std::string>{"video output: software, as the OpenGL video renderer could not be started"});
    EXPECT_EQ(Gl.GlOutput(), nullptr);
    ASSERT_NE(Gl.FramePixels(), nullptr);
    const std::uint8_t* Middle = Gl.FramePixels() + 384 * Gl.FrameStride() + 512 * 4;
    EXPECT_NE(Middle[0] | Middle[1] | Middle[2], 0) << "no picture in the pixels";
    // Reopened, the device stays on the software conversion, silently.
    ASSERT_NO_THROW(Gl.Open(ClipPath(TClip::Wmv)));
    EXPECT_EQ(Said.size(), 1u);
    EXPECT_NE(Gl.FramePixels(), nullptr);
  }
}

// Closing or destroying a playing device returns promptly.
TEST_F(MpvDeviceTest, DestroyingAPlayingDeviceDoesNotHang) {
  auto Playing = std::make_unique<TMpvDevice>([this] { Signal.Wake(); });
  ASSERT_NO_THROW(Playing->Open(ClipPath(TClip::Wmv)));
  Playing->Play();
  const std::int64_t Start = NowMs();
  Playing.reset();
  EXPECT_LT(NowMs() - Start, 1000);
}

}  // namespace
