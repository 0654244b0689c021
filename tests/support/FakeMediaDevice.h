// SPDX-License-Identifier: GPL-2.0-or-later
// A media engine for tests: plays in step with the test's clock and writes
// every call that changes it into one shared record.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/MediaDevice.h"
#include "ui/Clock.h"

namespace test {

// What the fake media is like, and the record of what was done to it.
struct TFakeMedia {
  std::int32_t Length = 600000;
  // Open fails with this engine text when not empty.
  std::string OpenFailure;
  // Play fails with this engine text when not empty.
  std::string PlayFailure;
  // The media stops this many ms short of its length, so that its position
  // never equals its length.
  std::int32_t EndShortBy = 0;
  // SeekFast shows the key frame at or before its target first: key frames
  // lie at multiples of this.
  std::int32_t KeyFrameInterval = 10000;
  // "Open name", "Play", "Pause", "Seek 123", "SeekFast 123", "Close", in order.
  std::vector<std::string> Log;
  // Called where the device has news for Pump (the exact picture after a
  // SeekFast); the harness posts a wake-up.
  std::function<void()> Wake;
  // The device open now, if any.
  class TFakeMediaDevice* Current = nullptr;
  // Installs a device factory for TMediaPlayer that makes fakes of this.
  void Install(ui::IClock& Clock);
};

class TFakeMediaDevice : public media::IMediaDevice, public ui::IVideoSource {
 public:
  TFakeMediaDevice(ui::IClock& Clock, TFakeMedia& Media) : FClock(Clock), FMedia(Media) {}
  ~TFakeMediaDevice() override;

  // Puts the device into a mode and position without a record, as the engine
  // may by itself.
  void Force(int Mode, std::int32_t PositionMs);

  void Open(const std::string& Path) override;
  void Close() override;
  bool IsOpen() const override { return FOpen; }
  void Play() override;
  void Pause() override;
  void Seek(std::int32_t PositionMs) override;
  // Shows the key frame until the next Pump, which brings the exact picture;
  // Play brings it first.
  void SeekFast(std::int32_t PositionMs) override;
  std::int32_t Position() override;
  std::int32_t Length() override { return FMedia.Length; }
  int Mode() override;
  ui::IVideoSource* Video() override { return this; }
  bool Pump() override;

  // IVideoSource: a one-pixel picture whose colour changes with the position
  // of the picture shown: the position, or the key frame a SeekFast shows.
  void SetOutputSize(int, int) override {}
  bool HasFrame() const override { return true; }
  const std::uint8_t* FramePixels() override;
  int FrameWidth() const override { return 1; }
  int FrameHeight() const override { return 1; }
  int FrameStride() const override { return 4; }
  std::uint64_t FrameSerial() const override;

 private:
  std::int32_t EndPosition() const { return FMedia.Length - FMedia.EndShortBy; }
  // Brings the position up to the clock; stops at the end.
  void Advance();

  ui::IClock& FClock;
  TFakeMedia& FMedia;
  bool FOpen = false;
  int FMode = media::dmNotReady;
  std::int32_t FBase = 0;  // position when playing began, or the position
  std::int64_t FPlayStartMs = 0;
  bool FExactPending = false;  // a SeekFast shows its key frame
  std::uint64_t FSeeks = 0;
  mutable std::uint8_t FPixel[4] = {0, 0, 0, 0};
};

}  // namespace test
