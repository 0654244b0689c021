// SPDX-License-Identifier: GPL-2.0-or-later
// The media engine underneath TMediaPlayer.
//
// An abstract interface so that it can be mocked out: MpvDevice plays real
// files; tests drive a fake one from their clock.
//
// Contract, for every implementation:
// - Times are integer milliseconds from the start of the media, also when the
//   container's first timestamp is not 0.
// - Open waits until the media is loaded or has failed; it fails by throwing
//   EMediaError and leaves the device closed. Media that neither loads nor
//   fails within the device's open time limit is a failure.
// - Play returns at once; playback goes on by itself.
// - Pause returns with Mode() already reading paused.
// - Seek always runs, also to the current position; it waits until the
//   seek is done and leaves the device stopped with Position() exactly the
//   target until something moves it. At the end of the media a seek to the
//   length (or past it) keeps the last picture shown, as it is that
//   target's picture, rather than making it again.
// - SeekFast is the seek for a drag in progress, where a seek follows every
//   movement of the pointer. It leaves the device as Seek does (stopped,
//   Position() exactly the target), but returns as soon as a picture near the
//   target is shown: the key frame at or before it, where decoding up to the
//   exact picture would take long. The device then goes on to the exact
//   picture of the target by itself and shows it through Pump(). Play
//   continues from exactly the target, waiting for that picture if it is not
//   there yet; a later seek of either kind supersedes the unfinished part.
// - At the end of the media Position() equals Length() exactly and Mode()
//   reads stopped.
// - Play, Pause, Seek, Position and Length need an open device (the caller
//   checks); Mode() of a closed device is 0.
// Threads: all calls on the user-interface thread. The device may use threads
// of its own; it tells the user-interface thread of news only through the
// wake function it was made with, and does its work in Pump().
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "ui/Platform.h"

namespace media {

// A failure of the media engine, with the engine's own text.
class EMediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum TDeviceMode : int { dmNotReady = 0, dmStopped = 1, dmPlaying = 2, dmPaused = 5 };

class IMediaDevice {
 public:
  virtual ~IMediaDevice() = default;

  virtual void Open(const std::string& Path) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Seek(std::int32_t PositionMs) = 0;
  // An exact seek meets this contract too: devices whose seeks are always
  // quick need nothing else.
  virtual void SeekFast(std::int32_t PositionMs) { Seek(PositionMs); }
  virtual std::int32_t Position() = 0;
  virtual std::int32_t Length() = 0;
  virtual int Mode() = 0;

  // The pictures of the open media; null when the device shows none.
  virtual ui::IVideoSource* Video() = 0;

  // Handles what the engine has reported since the last call. Returns true
  // when Video() holds a new picture.
  virtual bool Pump() = 0;
};

}  // namespace media
