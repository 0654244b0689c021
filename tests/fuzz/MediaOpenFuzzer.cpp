// SPDX-License-Identifier: GPL-2.0-or-later
// The media-open path under libFuzzer (make fuzz): whatever bytes a file
// holds, opening it through TMpvDevice either fails with EMediaError or gives
// an open device that keeps its contract through Play, Pump, Seek and Close;
// nothing crashes, hangs or leaks.
//
// A broken contract aborts, so that libFuzzer keeps the input as a crash.
// Bounds: the open time limit, the device's own seek and close limits and the
// few short waits below keep one input under the run's -timeout of 15 s
// (at worst 1.5 + 10 + 3 s when an open, a seek and a close all run out).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "media/mpv/MpvDevice.h"
#include "support/WakeSignal.h"

namespace {

constexpr int KOpenTimeoutMs = 1500;
constexpr int KPumps = 4;
constexpr int KPumpWaitMs = 40;

// Where the picture's bytes are summed to, so that reading them is kept.
volatile std::uint8_t GPixelSink = 0;

// The input as a file of its own in a private folder, both removed again.
// The name's extension varies with the input's length, so that demuxer
// probes that weigh the name see each kind the seeds hold.
class TInputFile {
 public:
  TInputFile(const std::uint8_t* Data, std::size_t Size) {
    static const char* const Extensions[] = {".wmv", ".mp4", ".wav", ".mkv", ".mp3", ".asf"};
    char Template[] = "/tmp/corvelle-fuzz-XXXXXX";
    if (mkdtemp(Template) == nullptr) Fail("mkdtemp");
    FDir = Template;
    FPath = FDir + "/input" + Extensions[Size % (sizeof(Extensions) / sizeof(Extensions[0]))];
    std::ofstream Out(FPath, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
    Out.close();
    if (!Out) Fail(FPath.c_str());
  }
  ~TInputFile() {
    unlink(FPath.c_str());
    rmdir(FDir.c_str());
  }
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  const std::string& Path() const { return FPath; }

 private:
  [[noreturn]] static void Fail(const char* What) {
    std::perror(What);
    std::abort();
  }

  std::string FDir;
  std::string FPath;
};

void Require(bool Holds, const char* What) {
  if (Holds) return;
  std::fprintf(stderr, "broken device contract: %s\n", What);
  std::abort();
}

void CheckTimeline(media::TMpvDevice& Device) {
  const std::int32_t Length = Device.Length();
  const std::int32_t Position = Device.Position();
  Require(Length >= 0, "Length() is negative");
  Require(Position >= 0 && Position <= Length, "Position() is outside [0, Length()]");
  const int Mode = Device.Mode();
  Require(Mode == media::dmStopped || Mode == media::dmPlaying || Mode == media::dmPaused,
          "Mode() of an open device is not stopped, playing or paused");
}

void Exercise(media::TMpvDevice& Device, test::TWakeSignal& Wakes) {
  Require(Device.IsOpen(), "Open returned without an open device");
  Require(Device.Position() == 0 && Device.Mode() == media::dmStopped, "a fresh device is not stopped at 0");
  CheckTimeline(Device);
  // Small pictures: the fuzzer is after the demuxers and decoders, not the
  // scaler.
  if (ui::IVideoSource* Video = Device.Video()) Video->SetOutputSize(32, 24);

  Device.Play();
  for (int I = 0; I < KPumps; ++I) {
    Wakes.Wait(KPumpWaitMs);
    Device.Pump();
    CheckTimeline(Device);
  }
  if (ui::IVideoSource* Video = Device.Video()) {
    // Reads the whole picture, so that a buffer short of its size shows.
    const std::uint8_t* Pixels = Video->FramePixels();
    std::uint8_t Sum = 0;
    if (Pixels != nullptr)
      for (int Y = 0; Y < Video->FrameHeight(); ++Y)
        for (int X = 0; X < Video->FrameWidth() * 4; ++X) Sum += Pixels[Y * Video->FrameStride() + X];
    GPixelSink = Sum;
  }

  const std::int32_t Target = Device.Length() / 2;
  try {
    Device.Seek(Target);
    Require(Device.Position() == Target && Device.Mode() == media::dmStopped,
            "a finished seek does not leave the device stopped at the target");
  } catch (const media::EMediaError&) {
    // The seek did not finish in time: allowed, the device stays usable.
  }
  CheckTimeline(Device);
  Device.Pump();
  Device.Close();
  Require(!Device.IsOpen() && Device.Mode() == media::dmNotReady, "Close left the device open");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const TInputFile Input(Data, Size);
  test::TWakeSignal Wakes;
  media::TMpvDevice Device([&Wakes] { Wakes.Wake(); }, KOpenTimeoutMs);
  try {
    Device.Open(Input.Path());
  } catch (const media::EMediaError&) {
    Require(!Device.IsOpen() && Device.Mode() == media::dmNotReady, "a failed Open left the device open");
  }
  if (Device.IsOpen()) Exercise(Device, Wakes);
  return 0;
}
