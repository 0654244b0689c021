// SPDX-License-Identifier: GPL-2.0-or-later
#include "media/MediaPlayer.h"

#include "ui/Forms.h"

namespace media {

bool PlaybackStarted = false;

namespace {
// Made on first use, so a factory set from any point of start-up finds it already built.
TMediaDeviceFactory& Factory() {
  static TMediaDeviceFactory TheFactory;
  return TheFactory;
}

const char* const NotOpen = "No MCI device open";
}  // namespace

void SetMediaDeviceFactory(TMediaDeviceFactory NewFactory) {
  Factory() = std::move(NewFactory);
}

TMediaPlayer::TMediaPlayer(ui::TComponent* Owner) : ui::TComponent(Owner) {}

TMediaPlayer::~TMediaPlayer() {
  Close();
}

void TMediaPlayer::Open() {
  // Close first: an open that fails leaves the player closed, never holding the previous file.
  Close();
  if (!Factory()) throw EMCIDeviceError("No media engine available");
  std::unique_ptr<IMediaDevice> Device = Factory()();
  // The video needs its window: making it here gives the window its real
  // size before the first picture.
  if (Display) {
    if (ui::TForm* Form = Display->ParentForm()) Form->HandleNeeded();
  }
  try {
    Device->Open(FileName);
  } catch (const std::exception& E) {
    throw EMCIDeviceError(E.what());
  }
  // Kept only after the device's own Open returned, so a failure leaves IsOpen false and Close has
  // nothing to undo.
  FDevice = std::move(Device);
  if (Display) Display->SetVideoSource(FDevice->Video());
  // The device's news arrives through the application's wake; Pump runs on the user-interface
  // thread, and the panel repaints only when it reports a new picture.
  FWakeHandler = ui::Application->AddWakeHandler([this] {
    if (FDevice && FDevice->Pump() && Display) Display->Invalidate();
  });
}

void TMediaPlayer::Close() {
  if (!FDevice) return;
  // Unhooked before the device closes, so that neither the wake handler nor the panel uses it
  // afterwards.
  Detach();
  FDevice->Close();
  FDevice.reset();
}

void TMediaPlayer::Detach() {
  if (FWakeHandler && ui::Application) ui::Application->RemoveWakeHandler(FWakeHandler);
  FWakeHandler = 0;
  // Cleared only while the panel still shows this device's pictures; a source set since stays.
  if (Display && Display->VideoSource() == FDevice->Video()) Display->SetVideoSource(nullptr);
}

bool TMediaPlayer::IsOpen() const {
  return FDevice && FDevice->IsOpen();
}

IMediaDevice& TMediaPlayer::Device() {
  if (!IsOpen()) throw EMCIDeviceError(NotOpen);
  return *FDevice;
}

void TMediaPlayer::Play() {
  IMediaDevice& D = Device();
  // Devices read Position() equal to Length() at the end, so a finished 10000 ms clip reads 10000
  // here and plays again from 0.
  if (AutoRewind && D.Mode() != mpPlaying && D.Position() == D.Length()) D.Seek(0);
  D.Play();
}

void TMediaPlayer::Pause() {
  Device().Pause();
}

void TMediaPlayer::SetPosition(std::int32_t Ms) {
  Device().Seek(Ms);
}

void TMediaPlayer::SetPositionFast(std::int32_t Ms) {
  Device().SeekFast(Ms);
}

std::int32_t TMediaPlayer::TrackLength(int) {
  return Device().Length();
}

std::int32_t TMediaPlayer::Position() {
  // Position and Mode answer for a closed player instead of throwing.
  return IsOpen() ? FDevice->Position() : 0;
}

int TMediaPlayer::Mode() {
  return IsOpen() ? FDevice->Mode() : mpNotReady;
}

}  // namespace media
