// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/FakeMediaDevice.h"

#include <algorithm>

#include "media/MediaPlayer.h"

namespace test {

// The factory holds this record and Clock by reference, so both must outlive the factory and every
// device it makes; all devices write into this one record.
void TFakeMedia::Install(ui::IClock& Clock) {
  media::SetMediaDeviceFactory([this, &Clock]() -> std::unique_ptr<media::IMediaDevice> {
    return std::make_unique<TFakeMediaDevice>(Clock, *this);
  });
}

TFakeMediaDevice::~TFakeMediaDevice() {
  // Clears Current only when it still names this device, so destroying an older device after a
  // newer one opened leaves the newer one recorded.
  if (FMedia.Current == this) FMedia.Current = nullptr;
}

void TFakeMediaDevice::Force(int Mode, std::int32_t PositionMs) {
  FMode = Mode;
  FBase = PositionMs;
  // Restarts play timing at now, so time that passed before the force is not added to the forced
  // position.
  FPlayStartMs = FClock.NowMs();
}

void TFakeMediaDevice::Open(const std::string& Path) {
  FMedia.Log.push_back("Open " + Path);
  if (!FMedia.OpenFailure.empty()) throw media::EMediaError(FMedia.OpenFailure);
  FMedia.Current = this;
  FOpen = true;
  FMode = media::dmStopped;
  FBase = 0;
}

void TFakeMediaDevice::Close() {
  FMedia.Log.push_back("Close");
  FOpen = false;
  FMode = media::dmNotReady;
}

void TFakeMediaDevice::Advance() {
  if (FMode != media::dmPlaying) return;
  const std::int64_t Now = FClock.NowMs();
  // Example: FBase 5000, play began at clock 1000, now 3500 gives 7500, capped at EndPosition
  // (Length minus EndShortBy).
  const std::int64_t Pos = std::min<std::int64_t>(FBase + (Now - FPlayStartMs), EndPosition());
  FBase = std::int32_t(Pos);
  // Rebasing on each call keeps repeated Advance calls from counting the same time twice.
  FPlayStartMs = Now;
  if (FBase >= EndPosition()) FMode = media::dmStopped;
}

void TFakeMediaDevice::Play() {
  FMedia.Log.push_back("Play");
  if (!FMedia.PlayFailure.empty()) throw media::EMediaError(FMedia.PlayFailure);
  FExactPending = false;  // playback goes on from the exact picture
  // Advancing first lets a device that has reached the end stay stopped instead of restarting.
  Advance();
  if (FBase >= EndPosition()) return;  // nothing left to play
  FMode = media::dmPlaying;
  FPlayStartMs = FClock.NowMs();
}

// Paused wherever it stands, also when stopped, as the engine is; at the end
// of the media it stays stopped.
void TFakeMediaDevice::Pause() {
  FMedia.Log.push_back("Pause");
  Advance();
  if (FOpen && FBase < EndPosition()) FMode = media::dmPaused;
}

void TFakeMediaDevice::Seek(std::int32_t PositionMs) {
  FMedia.Log.push_back("Seek " + std::to_string(PositionMs));
  Advance();
  // The clamp is to 0..Length, so a seek at or past EndPosition lands where Play returns at once.
  FBase = std::clamp(PositionMs, 0, FMedia.Length);
  FMode = media::dmStopped;
  FExactPending = false;
  ++FSeeks;
}

void TFakeMediaDevice::SeekFast(std::int32_t PositionMs) {
  FMedia.Log.push_back("SeekFast " + std::to_string(PositionMs));
  Advance();
  FBase = std::clamp(PositionMs, 0, FMedia.Length);
  FMode = media::dmStopped;
  ++FSeeks;
  // Example: interval 10000, target 12345 is pending, showing key frame 10000; target 20000 is
  // exact. An interval of 0 is never pending, which keeps FramePixels from dividing by it.
  FExactPending = FMedia.KeyFrameInterval > 0 && FBase % FMedia.KeyFrameInterval != 0;
  if (FExactPending && FMedia.Wake) FMedia.Wake();
}

bool TFakeMediaDevice::Pump() {
  // True once per pending SeekFast; clearing the flag switches the picture from key frame to
  // exact.
  if (!FExactPending) return false;
  FExactPending = false;
  return true;
}

std::int32_t TFakeMediaDevice::Position() {
  Advance();
  return FBase;
}

int TFakeMediaDevice::Mode() {
  Advance();
  return FMode;
}

std::uint64_t TFakeMediaDevice::FrameSerial() const {
  const_cast<TFakeMediaDevice*>(this)->Advance();
  // The seek count sits in the upper 32 bits, bit 0 is set once the exact picture shows, and twice
  // the tenths of a second lie above it, so the serial changes on each seek, on Pump and every 100
  // ms of play.
  return (FSeeks << 32) + (FExactPending ? 0 : 1) + 2 * std::uint64_t(FBase / 100);
}

const std::uint8_t* TFakeMediaDevice::FramePixels() {
  Advance();
  // Example: FBase 12345 with interval 10000 shows 10000, grey level 100.
  const std::int32_t Shown = FExactPending ? FBase / FMedia.KeyFrameInterval * FMedia.KeyFrameInterval : FBase;
  // One grey level per tenth of a second of media.
  const std::uint8_t Level = std::uint8_t(Shown / 100);
  FPixel[0] = FPixel[1] = FPixel[2] = Level;
  return FPixel;
}

}  // namespace test
