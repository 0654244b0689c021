// SPDX-License-Identifier: GPL-2.0-or-later
// The media device that plays real files, over libmpv.
//
// One mpv core per open file: Open makes it, Close tears it down, so nothing
// of one file (options, playlist, engine state) reaches the next. The core
// plays exactly the one named local, regular file: no configuration, scripts,
// playlists, network, external tracks, subtitles or on-screen display.
//
// Pictures are rendered by the device's target (media/mpv/MpvTarget.h):
// libmpv's software renderer into memory, or its OpenGL renderer into a
// window's GL video output. Always on the calling (user-interface) thread: in
// Pump(), and also while Open and Seek wait, because mpv's video output waits
// for each picture to be taken before playback can go on.
//
// The wake function is called for each new picture and for each engine event,
// among them the end of the media, and never while the device is paused with
// nothing to report.
//
// Timeline, as the rest of the program sees it:
// - Times are mpv's playback times with the container's start time rebased
//   to 0, in whole milliseconds (truncated), clamped to [0, Length()]. mpv
//   reads no start time from MP4 files: there the timeline is the
//   container's own, which begins at 0, and pictures that the container
//   places later (an edit list's delay) simply begin later.
// - A freshly opened device is stopped at 0, whatever the time of the first
//   picture (a WMV's first video frame is at 46 ms, for instance).
// - After a seek the device reads exactly the target, although mpv stands on
//   the first frame at or after it, until Play moves it.
// - SeekFast is mpv's key-frame seek, waited for, followed at once by its
//   exact seek to the same target, not waited for: the exact picture comes
//   through Pump, and a later seek simply replaces it in mpv's queue.
// - The end is mpv's eof-reached, because mpv stops one frame short of the
//   duration there; the device then reads Length().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "media/MediaDevice.h"
#include "media/mpv/MpvTarget.h"
#include "ui/Platform.h"

struct mpv_handle;
struct mpv_render_context;
struct mpv_event;

namespace media {

class TMpvDevice : public IMediaDevice, public ui::IVideoSource {
 public:
  // Wake: thread-safe; posts a wake-up to the user-interface loop, which then
  // calls Pump(). It may be called from any thread, also while Open or Seek
  // run. OpenTimeoutMs bounds Open for media that neither loads nor fails.
  // Target: where pictures go; the software target when null.
  explicit TMpvDevice(std::function<void()> Wake, int OpenTimeoutMs = 15000, std::unique_ptr<IMpvTarget> Target = {});
  // Closes the device; never hangs.
  ~TMpvDevice() override;

  TMpvDevice(const TMpvDevice&) = delete;
  TMpvDevice& operator=(const TMpvDevice&) = delete;

  // Opens Path, which must name an existing regular file; anything else (a
  // folder, a FIFO, a device, a URL, a playlist) fails at once or when mpv
  // says so. So does media that names other files (concat scripts, HLS
  // lists: nothing they name is opened), media with a picture over
  // 8192 x 4320 or a side over 8192, with neither a decodable picture nor
  // sound, or with no known length (bare elementary video streams). A
  // picture with rotation metadata is shown upright. On success the device
  // is stopped at position 0 with the first picture rendered.
  void Open(const std::string& Path) override;
  // Never hangs: an engine that does not stop within a bounded time is left
  // to finish on its own.
  void Close() override;
  bool IsOpen() const override { return FFile.Open; }

  void Play() override;
  void Pause() override;
  // Clamps the target to [0, Length()]. Waits at most a bounded time and
  // throws EMediaError when mpv does not finish the seek within it.
  void Seek(std::int32_t PositionMs) override;
  // As Seek, with the same bounds and failure.
  void SeekFast(std::int32_t PositionMs) override;
  std::int32_t Position() override;
  std::int32_t Length() override;
  int Mode() override;

  // This device while a file with a video track is open; null when closed and
  // for audio-only media, which play with no picture.
  ui::IVideoSource* Video() override;
  bool Pump() override;

  // Plays the open file faster or slower than real time, for tests that must
  // play long stretches of media quickly; the program never calls it.
  void SetPlaybackSpeed(double Speed);

  // The pictures mpv has dropped since the file was opened, by the decoder
  // and by the video output (late ones), for the benchmark; the program
  // never calls it.
  std::int64_t DroppedFrames();

  // Whether the exact picture of the last SeekFast is still to come, for the
  // benchmark; the program never calls it.
  bool SeekPending();

  // ui::IVideoSource. The size applies at once: the current picture is
  // rendered again at the new size, and a lent target of the old size is
  // given back. Sizes below 1 count as 1.
  void SetOutputSize(int Width, int Height) override;
  bool HasFrame() const override { return FFile.HasFrame; }
  const std::uint8_t* FramePixels() override;
  bool LendTarget(std::shared_ptr<const ui::TFrameTarget> Target) override;
  void RenderAgain() override;
  int FrameWidth() const override { return FWidth; }
  int FrameHeight() const override { return FHeight; }
  int FrameStride() const override { return FTargetOut->Stride(); }
  const ui::IGlVideoOutput* GlOutput() const override { return FTargetOut->GlOutput(); }
  std::uint64_t FrameSerial() const override { return FSerial; }

 private:
  struct TSignals;

  // mpv's callbacks (the core's wakeup, the render context's update), on
  // mpv's threads: they only signal. Context is the TSignals::TSource whose
  // flag the callback raises.
  static void OnMpvSignal(void* Context);

  void CreateEngine();
  void DestroyEngine();
  // Sets the engine's conversion of pictures for the output size and the
  // picture's size, when that changes the choice.
  void ConfigureRenderer();
  [[noreturn]] void FailOpen(const std::string& Message);

  // Handles every queued mpv event; the queue is empty afterwards.
  void DrainEvents();
  void HandleEvent(const mpv_event& Event);
  // Renders when mpv has a picture due; returns whether it was a new one.
  bool RenderIfDue();
  // How a render counts: Due, a picture mpv asked for, is new unless mpv
  // redraws the one it showed; Repeat is new only if mpv had a new frame
  // queued; Resized always is (the old picture had another size).
  enum class TRender { Due, Repeat, Resized };
  // Renders mpv's current picture into what the target shows, or its buffer
  // when ToBuffer; returns whether that made a new picture.
  bool RenderFrame(TRender Kind, bool ToBuffer = false);
  // Keeps events and pictures flowing until Done() holds or DeadlineMs (on
  // the steady clock) passes; returns Done().
  bool WaitUntil(std::int64_t DeadlineMs, const std::function<bool()>& Done);

  // Pauses, queues mpv's seek to Target with Flags and returns the count of
  // seeks mpv had begun by then: the seek is done once a later one has begun
  // and playback has restarted after it (SeekDone).
  std::uint64_t StartSeek(std::int32_t Target, const char* Flags);
  bool SeekDone(std::uint64_t SeeksBefore) const;
  bool WaitForSeek(std::uint64_t SeeksBefore);
  // Seeks to PositionMs clamped to [0, Length()] with Flags, leaves the
  // device stopped there and waits for the picture; returns the target.
  std::int32_t SeekAndWait(std::int32_t PositionMs, const char* Flags);

  // What the device accepts, apart from the transport. At mpv's
  // on_preloaded hook, before any decoder exists: refuses pictures beyond the
  // frame limit, chooses the video track and the filter that turns it
  // upright. After the load: the text of why the media cannot be played (no
  // decodable picture or sound, no known length), empty when it can; sets
  // FFile.HasVideo and FFile.LengthAtOpen.
  void OnPreloaded(std::uint64_t HookId);
  std::string CheckPlayable();

  bool GetFlag(const char* Name, bool Default);
  std::optional<double> GetDouble(const char* Name);
  void SetPause(bool Paused);

  // The core's eof-reached, pause and time-pos, read at most once while the
  // core stands paused with nothing new (TCoreReads).
  void ForgetStaleReads();
  bool EofReached();
  bool Paused();
  std::optional<double> TimePos();

  int FOpenTimeoutMs;
  // Shared with mpv's callbacks, which only signal through it.
  std::shared_ptr<TSignals> FSignals;

  mpv_handle* FHandle = nullptr;
  mpv_render_context* FRender = nullptr;

  // What the device last read of the core's transport state. The reads
  // stand while the core's wakeup callback has not been called since and
  // either the core is known to stand paused (Paused is then true) or they
  // are under 5 ms old (one tick's reads while playing); any command of the
  // device's own clears them.
  struct TCoreReads {
    std::uint64_t EventWakes = 0;  // TSignals::EventWakes when they began
    std::int64_t AtMs = 0;         // when they began, on the steady clock
    bool Paused = false;
    std::optional<bool> Eof;
    std::optional<std::optional<double>> TimePos;
  };

  // The state of the open file, which Close resets in one assignment.
  struct TFile {
    bool Open = false;
    bool Loaded = false;         // MPV_EVENT_FILE_LOADED seen
    bool Ended = false;          // MPV_EVENT_END_FILE seen: mpv dropped the file
    int EndReason = 0;           // of that event
    int EndError = 0;            // of that event
    std::uint64_t Restarts = 0;  // MPV_EVENT_PLAYBACK_RESTART count
    std::uint64_t Seeks = 0;     // MPV_EVENT_SEEK count
    bool SeekSettled = true;     // playback restarted since the last MPV_EVENT_SEEK
    // The exact seek that follows a SeekFast, while it may still be running:
    // the count of seeks begun before it.
    std::optional<std::uint64_t> ExactPending;
    std::string LastError;  // the newest error logged by mpv
    bool HasVideo = false;
    bool Stopped = false;                          // stopped by Open or Seek, until Play or Pause
    std::optional<std::int32_t> PositionOverride;  // the position Open or Seek left
    std::int32_t LengthAtOpen = 0;                 // the length, read once at open
    std::string Refusal;                           // why OnPreloaded refused the media
    bool HasFrame = false;                         // a picture of it has been rendered
    bool NewFrame = false;                         // rendered since the last Pump
    TCoreReads Reads;
  };
  TFile FFile;

  // The size SetOutputSize asked for, and where pictures go.
  int FWidth = 1024;
  int FHeight = 768;
  std::unique_ptr<IMpvTarget> FTargetOut;
  // The conversion set in the engine: for scaled pictures (true) or for
  // pictures shown 1:1 (false); none before the engine's first.
  std::optional<bool> FScaledConversion;
  // Counts on across files, so that a new file's first picture is new.
  std::uint64_t FSerial = 0;
};

}  // namespace media
