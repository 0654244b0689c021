#include "support/FakeMediaDevice.h"

#include <algorithm>

#include "media/MediaPlayer.h"

namespace test {

void TFakeMedia::Install(ui::IClock& Clock) {
  media::SetMediaDeviceFactory([this, &Clock]() -> std::unique_ptr<media::IMediaDevice> {
    return std::make_unique<TFakeMediaDevice>(Clock, *this);
  });
}

TFakeMediaDevice::~TFakeMediaDevice() {
  if (FMedia.Current == this) FMedia.Current = nullptr;
}

void TFakeMediaDevice::Force(int Mode, std::int32_t PositionMs) {
  FMode = Mode;
  FBase = PositionMs;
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
  const std::int64_t Pos = std::min<std::int64_t>(FBase + (Now - FPlayStartMs), EndPosition());
  FBase = std::int32_t(Pos);
  FPlayStartMs = Now;
  if (FBase >= EndPosition()) FMode = media::dmStopped;
}

void TFakeMediaDevice::Play() {
  FMedia.Log.push_back("Play");
  if (!FMedia.PlayFailure.empty()) throw media::EMediaError(FMedia.PlayFailure);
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
  FBase = std::clamp(PositionMs, 0, FMedia.Length);
  FMode = media::dmStopped;
}

std::int32_t TFakeMediaDevice::Position() {
  Advance();
  return FBase;
}

int TFakeMediaDevice::Mode() {
  Advance();
  return FMode;
}

const std::uint8_t* TFakeMediaDevice::FramePixels() const {
  const_cast<TFakeMediaDevice*>(this)->Advance();
  // One grey level per tenth of a second of media.
  const std::uint8_t Level = std::uint8_t(FBase / 100);
  FPixel[0] = FPixel[1] = FPixel[2] = Level;
  return FPixel;
}

}  // namespace test
