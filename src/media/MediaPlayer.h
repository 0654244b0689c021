// SPDX-License-Identifier: GPL-2.0-or-later
// The media player component: one media file, played into a display panel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "media/MediaDevice.h"
#include "ui/Controls.h"

namespace media {

// Raised by the player's operations; the text is the engine's, or
// "No MCI device open" for an operation that needs an open device.
class EMCIDeviceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Mode values as the player reports them.
enum TMPModes : int { mpNotReady = 0, mpStopped = 1, mpPlaying = 2, mpPaused = 5 };

// Makes the engine for each open; set once by the program (or a test).
using TMediaDeviceFactory = std::function<std::unique_ptr<IMediaDevice>()>;
void SetMediaDeviceFactory(TMediaDeviceFactory Factory);

class TMediaPlayer : public ui::TComponent {
 public:
  explicit TMediaPlayer(ui::TComponent* Owner);
  // Closes the device.
  ~TMediaPlayer() override;

  // Opened by the next Open, exactly as given.
  std::string FileName;
  // The panel the video is drawn into; it must be set before Open.
  ui::TPanel* Display = nullptr;
  // When true, Play at the end starts again from the beginning.
  bool AutoRewind = true;
  // The component's own transport buttons; never drawn in this framework.
  bool Visible = true;

  // Opens FileName (closing what was open) and attaches its video to Display.
  // Throws EMCIDeviceError with the engine's text on any failure.
  void Open();
  void Close();
  bool IsOpen() const;

  // These need an open device and throw EMCIDeviceError("No MCI device open")
  // without one.
  void Play();
  void Pause();
  void SetPosition(std::int32_t Ms);
  // SetPosition for a drag in progress: returns once a picture near Ms is
  // shown, and the exact picture follows by itself (IMediaDevice::SeekFast).
  // The position reads Ms at once, as after SetPosition.
  void SetPositionFast(std::int32_t Ms);
  std::int32_t TrackLength(int Track);

  // 0 when nothing is open.
  std::int32_t Position();
  int Mode();

 private:
  IMediaDevice& Device();
  void Detach();

  std::unique_ptr<IMediaDevice> FDevice;
  int FWakeHandler = 0;
};

// Whether playback of the program's media started; false at process start.
extern bool PlaybackStarted;

}  // namespace media
