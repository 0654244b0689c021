// SPDX-License-Identifier: GPL-2.0-or-later
#include "media/mpv/MpvDevice.h"

#include <dlfcn.h>
#include <mpv/client.h>
#include <mpv/render.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "media/mpv/MpvSoftwareTarget.h"

namespace media {

namespace {

// A seek on a local file takes milliseconds; this only keeps a stuck engine
// from hanging the program.
constexpr int KSeekTimeoutMs = 10000;
// How long Close waits for the engine to stop before leaving it behind.
constexpr int KTeardownTimeoutMs = 3000;

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Seconds to whole milliseconds, truncated; negatives and NaN give 0. The
// epsilon keeps a decimal duration such as 2.002 s, not exact in binary,
// from truncating to 2001 ms.
std::int32_t ToMs(double Seconds) {
  if (!(Seconds > 0)) return 0;
  const double Ms = std::floor(Seconds * 1000.0 + 1e-6);
  if (Ms >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(Ms);
}

// The largest picture accepted: 8192 x 4320 (DCI 8K, 35.4 megapixels) in
// all, and no side over 8192, so a portrait 4320 x 8192 passes too. Such a
// video costs about 50 MB a picture in 8-bit 4:2:0; played as H.264 with the
// engine's decoder threads on two cores the whole program peaks near 650 MB
// resident, against 85 MB for a small clip. Larger media is refused before
// the engine's decoders exist.
constexpr std::int64_t KMaxFrameSide = 8192;
constexpr std::int64_t KMaxFramePixels = 8192LL * 4320LL;
constexpr const char* KDecoderLimit = "max_pixels=35389440";
static_assert(KMaxFramePixels == 35389440, "KDecoderLimit states KMaxFramePixels");

// Unique reply value of the one hook the device adds.
constexpr std::uint64_t KPreloadedHook = 1;
// The reply id of the observed picture size, which the conversion depends on.
constexpr std::uint64_t KPictureSizeReply = 2;

struct TEngineOption {
  const char* Name;
  const char* Value;
  // Options that only switch off a feature may be missing from a build that
  // lacks the feature; the others change behaviour the device relies on.
  bool Required;
};

// The core plays the one named local file and nothing else: no user
// configuration, scripts, key bindings or on-screen display; no network, no
// playlists, no files found next to the media (subtitles, audio, cover art),
// no resume state. It starts paused and keeps the file open at the end.
constexpr TEngineOption KEngineOptions[] = {
    {"config", "no", true},
    {"terminal", "no", true},
    {"msg-level", "all=no", true},
    {"idle", "yes", true},
    {"pause", "yes", true},
    {"keep-open", "always", true},
    {"vo", "libmpv", true},
    {"hwdec", "no", true},
    {"audio-fallback-to-null", "yes", true},
    // The application the desktop's volume mixer names for the sound stream.
    {"audio-client-name", "Corvelle Player", true},
    {"rebase-start-time", "yes", true},
    {"hr-seek", "yes", true},
    // Pictures are announced when they are due, and rendering never waits
    // for their display time on the user-interface thread.
    {"video-timing-offset", "0", true},
    {"osd-level", "0", true},
    {"osd-bar", "no", true},
    {"osd-on-seek", "no", true},
    {"sid", "no", true},
    {"sub-auto", "no", true},
    {"audio-file-auto", "no", true},
    {"audio-display", "no", true},
    {"save-position-on-quit", "no", true},
    {"resume-playback", "no", true},
    {"cache", "no", true},
    {"demuxer-max-bytes", "32MiB", true},
    {"demuxer-max-back-bytes", "8MiB", true},
    {"load-unsafe-playlists", "no", true},
    {"access-references", "no", true},
    {"ordered-chapters", "no", true},
    // A Matroska or WebM file written as it was recorded (a browser's or a
    // screen recorder's) has no length in its header, and the engine would
    // take the few seconds it has read for the whole. This reads the last
    // picture's time near the end of the file instead: a few more reads at
    // open, about the same time on a 90 MB file.
    {"demuxer-mkv-probe-video-duration", "yes", true},
    // The engine's demuxers open no file of their own: every format that
    // names others (concat scripts, HLS and DASH lists, image sequences,
    // IMF packages, MOV references) fails at that first reference, before
    // anything is opened, while every single-file format reads the one
    // stream the engine opened itself. And their format probe decodes
    // nothing: a header claiming a giant picture would otherwise have it
    // decoded there (800 MB for 16000 x 16000) before the frame limit is
    // checked; the engine's own decoders are not affected. No protocol and
    // no decoder has this name.
    {"demuxer-lavf-o", "protocol_whitelist=corvelle-none,codec_whitelist=corvelle-none", true},
    // The renderer turns no picture: its software path fails on rotated
    // video. Rotation is done by a filter before it (TMpvDevice::OnPreloaded).
    {"video-rotate", "no", true},
    // The decoder refuses pictures beyond the frame limit (KMaxFramePixels)
    // whatever the container claimed.
    {"vd-lavc-o", KDecoderLimit, true},
    {"input-default-bindings", "no", true},
    {"input-vo-keyboard", "no", true},
    {"input-cursor", "no", true},
    {"input-terminal", "no", true},
    {"input-builtin-bindings", "no", false},
    {"load-scripts", "no", false},
    {"ytdl", "no", false},
    {"osc", "no", false},
    {"load-stats-overlay", "no", false},
    {"load-osd-console", "no", false},
    {"load-auto-profiles", "no", false},
    {"cover-art-auto", "no", false},
    {"autoload-files", "no", false},
};

std::string EngineError(const char* What, int Error) {
  return std::string(What) + ": " + mpv_error_string(Error);
}

// The desktop's sound servers, then the sound card. Not SDL: the program
// runs SDL itself, and mpv would start and stop SDL's audio from a thread of
// its own. Without a usable sound device the media still plays, silently.
// PulseAudio's library makes its runtime folder (or one in the home) when it
// looks for a server that is not there, and the program writes no files: it
// is tried only where its server is known, named by PULSE_SERVER or with its
// socket in place.
std::string AudioOutputs() {
  bool Pulse = std::getenv("PULSE_SERVER") != nullptr;
  const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat Info {};
  if (!Pulse && Runtime != nullptr && *Runtime != '\0')
    Pulse = ::stat((std::string(Runtime) + "/pulse/native").c_str(), &Info) == 0;
  return Pulse ? "pipewire,pulse,alsa" : "pipewire,alsa";
}

// ALSA's error handler type; the library's own header is not needed for it.
using TAlsaErrorHandler = void (*)(const char* File, int Line, const char* Function, int Error, const char* Format,
                                   ...);
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The sound libraries under the engine print their own diagnostics straight
// to standard error: ALSA when there is no sound card, PipeWire when it has
// no configuration or no server. A missing sound device is no error here
// (the media plays silently), and standard error carries the program's own
// messages only. ALSA comes with the engine's library, so its handler is
// found among the loaded symbols; PipeWire reads its level from the
// environment when the engine starts it, and a level set there by the user
// stands.
void QuietSoundLibraries() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    using TSetHandler = int (*)(TAlsaErrorHandler);
    if (auto Set = reinterpret_cast<TSetHandler>(::dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler")))
      Set(&IgnoreAlsaError);
    ::setenv("PIPEWIRE_DEBUG", "0", 0);
  });
}

}  // namespace

// What mpv's callbacks signal. They run on mpv's threads and must not call
// back into mpv, so they only raise a flag, notify the waiting device and
// post a wake-up to the user-interface loop.
struct TMpvDevice::TSignals {
  std::mutex Lock;
  std::condition_variable Changed;
  bool EventsPending = false;
  bool FramePending = false;
  // Every call of the core's wakeup callback, ever: a read of the core's
  // state made since the last one may stand (TMpvDevice::TCoreReads).
  std::atomic<std::uint64_t> EventWakes{0};
  std::function<void()> Wake;

  // What a callback's context names: the flag it raises.
  struct TSource {
    TSignals* Signals;
    bool TSignals::*Pending;
  };
  TSource Events{this, &TSignals::EventsPending};  // mpv's wakeup callback
  TSource Frames{this, &TSignals::FramePending};   // the render context's update callback
};

void TMpvDevice::OnMpvSignal(void* Context) {
  const auto* Source = static_cast<const TSignals::TSource*>(Context);
  TSignals& Signals = *Source->Signals;
  {
    std::lock_guard<std::mutex> Guard(Signals.Lock);
    Signals.*(Source->Pending) = true;
  }
  if (Source == &Signals.Events) Signals.EventWakes.fetch_add(1, std::memory_order_release);
  Signals.Changed.notify_all();
  if (Signals.Wake) Signals.Wake();
}

TMpvDevice::TMpvDevice(std::function<void()> Wake, int OpenTimeoutMs, std::unique_ptr<IMpvTarget> Target)
    : FOpenTimeoutMs(OpenTimeoutMs), FSignals(std::make_shared<TSignals>()), FTargetOut(std::move(Target)) {
  FSignals->Wake = std::move(Wake);
  if (!FTargetOut) FTargetOut = std::make_unique<TMpvSoftwareTarget>();
  FTargetOut->SetSize(FWidth, FHeight);
}

TMpvDevice::~TMpvDevice() {
  Close();
}

// ---------------------------------------------------------------------------
// Engine lifetime

void TMpvDevice::CreateEngine() {
  // mpv refuses to start under a numeric locale other than "C" (its option
  // parser reads decimal points).
  const char* Numeric = std::setlocale(LC_NUMERIC, nullptr);
  if (Numeric == nullptr || std::strcmp(Numeric, "C") != 0) std::setlocale(LC_NUMERIC, "C");
  QuietSoundLibraries();

  FHandle = mpv_create();
  if (FHandle == nullptr) throw EMediaError("The media engine could not be started");

  for (const TEngineOption& Option : KEngineOptions) {
    const int R = mpv_set_option_string(FHandle, Option.Name, Option.Value);
    if (R < 0 && (Option.Required || R != MPV_ERROR_OPTION_NOT_FOUND)) throw EMediaError(EngineError(Option.Name, R));
  }
  const std::string Outputs = AudioOutputs();
  int R = mpv_set_option_string(FHandle, "ao", Outputs.c_str());
  if (R < 0) throw EMediaError(EngineError("ao", R));
  R = mpv_initialize(FHandle);
  if (R < 0) throw EMediaError(EngineError("The media engine could not be started", R));
  // Errors only, kept as the text of a failed open; nothing reaches the terminal.
  mpv_request_log_messages(FHandle, "error");
  // The end of the media is news for the user-interface loop: without this
  // nothing would wake it there (the last picture may come well before the
  // end of the sound, and audio-only media has no pictures at all).
  mpv_observe_property(FHandle, 0, "eof-reached", MPV_FORMAT_FLAG);
  // The tracks are looked at before any decoder is made (OnPreloaded).
  R = mpv_hook_add(FHandle, KPreloadedHook, "on_preloaded", 0);
  if (R < 0) throw EMediaError(EngineError("The media engine could not be started", R));

  FScaledConversion.reset();
  ConfigureRenderer();
  mpv_observe_property(FHandle, KPictureSizeReply, "video-out-params", MPV_FORMAT_NONE);

  // Advanced control stays off. What it adds serves GPU renderers only
  // (decoding straight into textures, screenshots through the GPU), and its
  // price is a promise this device cannot keep: that the thread which renders
  // never waits for the core. Ours does: Open and Seek wait for the core's
  // events while they render, and property reads and writes are synchronous.
  // With it on, such a wait may deadlock instead of merely being slow.
  const int AdvancedControl = 0;
  FTargetOut->Configure(FHandle);
  FRender = FTargetOut->CreateContext(FHandle, AdvancedControl);
  // A target that cannot render hands over to the next, for good.
  while (FRender == nullptr) {
    std::unique_ptr<IMpvTarget> Next = FTargetOut->Fallback();
    if (!Next) break;
    FTargetOut = std::move(Next);
    FTargetOut->SetSize(FWidth, FHeight);
    FTargetOut->Configure(FHandle);
    FRender = FTargetOut->CreateContext(FHandle, AdvancedControl);
  }
  if (FRender == nullptr) throw EMediaError("The video renderer could not be started");

  {
    std::lock_guard<std::mutex> Guard(FSignals->Lock);
    FSignals->EventsPending = false;
    FSignals->FramePending = false;
  }
  mpv_set_wakeup_callback(FHandle, &TMpvDevice::OnMpvSignal, &FSignals->Events);
  mpv_render_context_set_update_callback(FRender, &TMpvDevice::OnMpvSignal, &FSignals->Frames);
}

// The engine's conversion of each picture to the device's bgr0 pixels, on
// the user-interface thread, chosen by whether the picture is scaled.
// Measured on slides of small text and 1-pixel grid lines
// (tests/support/make-slide) shown in 1024 x 576, by SSIM against ffmpeg's
// accurate Lanczos scaling of the same frame (mpv's defaults in brackets),
// and by the CPU seconds the engine took to decode and convert 300 such
// frames from 1920 x 1080, untimed, in three or four alternating runs:
// - Scaled (nearly every presentation video in the 1024 x 768 panel): zimg,
//   Lanczos for luma, bilinear for chroma, no dither: 0.9971 from 1280 x 720
//   (0.9964), 0.9941 from 1920 x 1080 (0.9934), 0.9933 from 3840 x 2160
//   (0.9926); 1.63 to 1.75 CPU s (the defaults, whose random dither adds
//   noise and work, 1.66 to 1.98). Lanczos chroma came to 0.9951 from
//   1920 x 1080 for 1.8 to 1.93 CPU s, which playback at 1920 x 1080 could
//   not afford within mpv's CPU; spline16 and bicubic fell below the
//   defaults from 1280 x 720 (0.9952, 0.9949); zimg-fast=no 0.9837;
//   libswscale's Lanczos without its fast flag 0.9881, and with it and a
//   bilinear filter, the conversion this replaces, 0.9829 to 0.9892 with
//   visibly jagged text, for 1.28 to 1.52 CPU s. One zimg thread instead of
//   one per core took less CPU in playback only where it dropped more
//   pictures (in four runs of five, up to 38, on a loaded machine).
// - Not scaled (the picture's display size is the output's, as a
//   1024 x 768 video in the panel): libswscale's SIMD converter with its
//   fast flag, which only converts the colours there: 0.9959 (0.9956); the
//   player takes 0.67 to 0.82 x mpv's CPU on 1024 x 768 H.264 with it (five
//   runs), where zimg's conversion took about a quarter more.
// The choice is made again whenever the output size or the picture's size
// changes; until the picture's size is known it is the scaled one, so a
// scaled picture is never rendered with the fast conversion.
// README.md, Performance, has the player's figures against mpv's.
void TMpvDevice::ConfigureRenderer() {
  if (FHandle == nullptr) return;
  std::int64_t Width = 0, Height = 0;
  const bool Known = mpv_get_property(FHandle, "video-out-params/dw", MPV_FORMAT_INT64, &Width) >= 0 &&
                     mpv_get_property(FHandle, "video-out-params/dh", MPV_FORMAT_INT64, &Height) >= 0 && Width > 0 &&
                     Height > 0;
  // The engine fits the picture into the output keeping its aspect: it is
  // shown 1:1 only when one side equals the output's and the other fits.
  const bool Scaled = !Known || !((Width == FWidth && Height <= FHeight) || (Height == FHeight && Width <= FWidth));
  if (FScaledConversion == Scaled) return;
  using TSetting = std::pair<const char*, const char*>;
  static const std::vector<TSetting> ForScaled = {{"sws-allow-zimg", "yes"},  {"sws-fast", "no"},
                                                  {"zimg-scaler", "lanczos"}, {"zimg-scaler-chroma", "bilinear"},
                                                  {"zimg-dither", "no"},      {"sws-scaler", "lanczos"}};
  static const std::vector<TSetting> ForExact = {
      {"sws-allow-zimg", "no"}, {"sws-fast", "yes"}, {"sws-scaler", "bilinear"}};
  // The engine takes these at its next picture. A setting it refuses leaves
  // its previous one, which shows the picture all the same.
  for (const auto& [Name, Value] : Scaled ? ForScaled : ForExact) mpv_set_property_string(FHandle, Name, Value);
  FScaledConversion = Scaled;
}

void TMpvDevice::DestroyEngine() {
  if (FHandle == nullptr) return;
  mpv_handle* Handle = FHandle;
  mpv_render_context* Render = FRender;
  FHandle = nullptr;
  FRender = nullptr;

  // Callbacks off first. mpv runs each callback under the lock these calls
  // take, so once they return neither runs again and nothing reaches this
  // device or the wake function any more.
  if (Render != nullptr) mpv_render_context_set_update_callback(Render, nullptr, nullptr);
  mpv_set_wakeup_callback(Handle, nullptr, nullptr);

  // Teardown order: the render context must be freed before the core it
  // renders for is destroyed. Destroying the core waits for its threads,
  // which may sit in a read that never returns (a stalled mount), so the
  // teardown runs on a thread of its own and is left behind when it does not
  // finish in time.
  struct TDone {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Done = false;
  };
  auto Done = std::make_shared<TDone>();
  // A GL target frees the render context here, in its GL context, before
  // the core: there is no GL context on the teardown's thread.
  const bool Freed = Render != nullptr && FTargetOut->FreeContext(Render);
  auto TearDown = [Handle, Render = Freed ? nullptr : Render, Done, Signals = FSignals] {
    if (Render != nullptr) mpv_render_context_free(Render);
    mpv_terminate_destroy(Handle);
    {
      std::lock_guard<std::mutex> Guard(Done->Lock);
      Done->Done = true;
    }
    Done->Changed.notify_all();
  };
  std::thread Worker;
  try {
    Worker = std::thread(TearDown);
  } catch (const std::system_error&) {
    TearDown();
    return;
  }
  std::unique_lock<std::mutex> Lock(Done->Lock);
  const bool Finished =
      Done->Changed.wait_for(Lock, std::chrono::milliseconds(KTeardownTimeoutMs), [&] { return Done->Done; });
  Lock.unlock();
  if (Finished)
    Worker.join();
  else
    Worker.detach();
}

// ---------------------------------------------------------------------------
// Open and close

void TMpvDevice::FailOpen(const std::string& Message) {
  Close();
  throw EMediaError(Message);
}

void TMpvDevice::Open(const std::string& Path) {
  Close();

  if (Path.empty()) throw EMediaError("No file name given");
  // Local files only, whatever mpv's stream layer would make of a URL.
  if (Path.find("://") != std::string::npos) throw EMediaError("Not a local file");
  // Regular files only: a FIFO, a device or a folder would block the engine
  // or be read as something else.
  struct stat Info {};
  if (::stat(Path.c_str(), &Info) != 0) throw EMediaError(std::strerror(errno));
  if (!S_ISREG(Info.st_mode)) throw EMediaError("Not a media file");

  // An absolute path, so that mpv never reads a name as an option, a
  // protocol or standard input ("-").
  std::error_code Error;
  const std::string FullPath = std::filesystem::absolute(Path, Error).lexically_normal().string();
  if (Error) throw EMediaError(Error.message());

  try {
    CreateEngine();
  } catch (const EMediaError& E) {
    FailOpen(E.what());
  }

  // The sound stream's name in the mixer is the file's name alone, instead
  // of the engine's "<title> - mpv". "$>" ends mpv's property expansion, so
  // that a name with "${" in it stands as it is.
  const std::string Title = "$>" + std::filesystem::path(FullPath).filename().string();
  int R = mpv_set_property_string(FHandle, "title", Title.c_str());
  if (R < 0) FailOpen(EngineError("title", R));

  const char* Command[] = {"loadfile", FullPath.c_str(), "replace", nullptr};
  R = mpv_command(FHandle, Command);
  if (R < 0) FailOpen(mpv_error_string(R));

  // mpv's reply to loadfile says nothing about success: the file has loaded
  // when FILE_LOADED arrives and the first picture is up at the first
  // PLAYBACK_RESTART; END_FILE before that is a failure, whatever its reason.
  // A refusal at the preloaded hook ends the wait at once.
  const std::int64_t Deadline = NowMs() + FOpenTimeoutMs;
  const bool Settled = WaitUntil(
      Deadline, [this] { return FFile.Ended || !FFile.Refusal.empty() || (FFile.Loaded && FFile.Restarts > 0); });
  if (!FFile.Refusal.empty()) FailOpen(FFile.Refusal);
  if (FFile.Ended) {
    if (FFile.EndReason == MPV_END_FILE_REASON_REDIRECT) FailOpen("Not a media file (a playlist)");
    if (FFile.EndError < 0) FailOpen(mpv_error_string(FFile.EndError));
    FailOpen(FFile.LastError.empty() ? "The media could not be played" : FFile.LastError);
  }
  if (!Settled) FailOpen("The media did not open in time");
  const std::string Unplayable = CheckPlayable();
  if (!Unplayable.empty()) FailOpen(Unplayable);
  // The first picture is rendered before Open returns, so that it is there
  // to be shown at once: PLAYBACK_RESTART may come before the renderer's
  // update for it (seen on a loaded machine). Should it not come in time,
  // the next Pump renders it.
  if (FFile.HasVideo) WaitUntil(Deadline, [this] { return FFile.HasFrame; });

  FFile.Open = true;
  FFile.Stopped = true;
  FFile.PositionOverride = 0;
}

void TMpvDevice::Close() {
  DestroyEngine();
  FFile = TFile{};
}

// ---------------------------------------------------------------------------
// Transport

void TMpvDevice::SetPause(bool Paused) {
  // Every command changes what the reads saw; seeks pause first, so this
  // clears them for those too.
  FFile.Reads = TCoreReads{};
  int Flag = Paused ? 1 : 0;
  const int R = mpv_set_property(FHandle, "pause", MPV_FORMAT_FLAG, &Flag);
  if (R < 0) throw EMediaError(mpv_error_string(R));
}

void TMpvDevice::Play() {
  if (!FFile.Open) return;
  // Playback goes on from exactly where a SeekFast went: its exact picture
  // first.
  if (FFile.ExactPending) {
    const bool Done = WaitForSeek(*FFile.ExactPending);
    FFile.ExactPending.reset();
    if (!Done) throw EMediaError("The seek did not finish in time");
  }
  FFile.Stopped = false;
  FFile.PositionOverride.reset();
  // At the end mpv stays at the end (keep-open): Play there changes nothing,
  // a replay seeks to 0 first.
  SetPause(false);
}

void TMpvDevice::SetPlaybackSpeed(double Speed) {
  if (!FHandle) return;
  FFile.Reads = TCoreReads{};
  mpv_set_property(FHandle, "speed", MPV_FORMAT_DOUBLE, &Speed);
}

std::int64_t TMpvDevice::DroppedFrames() {
  std::int64_t Total = 0;
  // Each kind is counted once: "vo-drop-frame-count" is only another name
  // for the output's "frame-drop-count".
  for (const char* Name : {"decoder-frame-drop-count", "frame-drop-count"}) {
    std::int64_t Count = 0;
    if (FHandle != nullptr && mpv_get_property(FHandle, Name, MPV_FORMAT_INT64, &Count) >= 0) Total += Count;
  }
  return Total;
}

void TMpvDevice::Pause() {
  if (!FFile.Open) return;
  FFile.Stopped = false;
  // Setting the property returns when the core has taken it, so Mode()
  // reads paused from here on.
  SetPause(true);
}

std::uint64_t TMpvDevice::StartSeek(std::int32_t Target, const char* Flags) {
  // Seeks run from a paused player, so that playback does not run on while
  // mpv seeks, and each ends with the picture on screen, reported by
  // PLAYBACK_RESTART. An earlier seek may still be running and end with a
  // restart of its own: only a restart after a seek that began (SEEK) after
  // the count taken here is this one's. Every earlier seek has begun by now
  // (SeekFast waits for that), so no SEEK of theirs is still to come.
  SetPause(true);
  DrainEvents();
  const std::uint64_t SeeksBefore = FFile.Seeks;
  mpv_node Args[3];
  Args[0].format = MPV_FORMAT_STRING;
  Args[0].u.string = const_cast<char*>("seek");
  Args[1].format = MPV_FORMAT_DOUBLE;
  Args[1].u.double_ = Target / 1000.0;
  Args[2].format = MPV_FORMAT_STRING;
  Args[2].u.string = const_cast<char*>(Flags);
  mpv_node_list List{3, Args, nullptr};
  mpv_node Command;
  Command.format = MPV_FORMAT_NODE_ARRAY;
  Command.u.list = &List;
  const int R = mpv_command_node(FHandle, &Command, nullptr);
  if (R < 0) throw EMediaError(mpv_error_string(R));
  return SeeksBefore;
}

bool TMpvDevice::SeekDone(std::uint64_t SeeksBefore) const {
  return FFile.Ended || (FFile.Seeks > SeeksBefore && FFile.SeekSettled);
}

bool TMpvDevice::WaitForSeek(std::uint64_t SeeksBefore) {
  return WaitUntil(NowMs() + KSeekTimeoutMs, [&] { return SeekDone(SeeksBefore); });
}

std::int32_t TMpvDevice::SeekAndWait(std::int32_t PositionMs, const char* Flags) {
  const std::int32_t Target = std::clamp(PositionMs, std::int32_t{0}, Length());
  // Replaces the exact part of a SeekFast still running, in mpv's queue too.
  FFile.ExactPending.reset();
  const std::uint64_t SeeksBefore = StartSeek(Target, Flags);
  // The device reads as sought even when the wait below gives up: the target
  // is where the user asked to be.
  FFile.Stopped = true;
  FFile.PositionOverride = Target;
  if (!WaitForSeek(SeeksBefore)) throw EMediaError("The seek did not finish in time");
  return Target;
}

void TMpvDevice::Seek(std::int32_t PositionMs) {
  if (!FFile.Open) return;
  // At the end mpv already shows the last picture (keep-open), which is the
  // picture of any target at or past the length. An exact seek there would
  // decode the whole last group of pictures again to show it once more: at
  // 3840 x 2160 that was a sixth of a 10-s clip's decoding, made by the
  // window's own end handling on every play to the end.
  if (PositionMs >= Length() && !FFile.Ended && !FFile.ExactPending && EofReached()) {
    SetPause(true);
    FFile.Stopped = true;
    FFile.PositionOverride = Length();
    return;
  }
  SeekAndWait(PositionMs, "absolute+exact");
}

void TMpvDevice::SeekFast(std::int32_t PositionMs) {
  if (!FFile.Open) return;
  // The key frame at or before the target: one picture to decode, where the
  // exact seek decodes every picture from that key frame on (up to 250 in an
  // encoder's default group of pictures).
  const std::int32_t Target = SeekAndWait(PositionMs, "absolute+keyframes");
  if (FFile.Ended) return;
  // A key frame at or after the target is the picture the exact seek would
  // show too (the target lies before the first picture, or on a key frame).
  const std::optional<double> KeyFrame = GetDouble("time-pos");
  if (KeyFrame && *KeyFrame * 1000.0 + 1e-3 >= Target) return;
  const std::uint64_t ExactBefore = StartSeek(Target, "absolute+exact");
  FFile.ExactPending = ExactBefore;
  // Only its beginning is waited for (mpv takes it up at once), so that the
  // next seek can tell this one's restart from its own.
  if (!WaitUntil(NowMs() + KSeekTimeoutMs, [&] { return FFile.Ended || FFile.Seeks > ExactBefore; }))
    throw EMediaError("The seek did not finish in time");
}

bool TMpvDevice::SeekPending() {
  if (FFile.ExactPending && SeekDone(*FFile.ExactPending)) FFile.ExactPending.reset();
  return FFile.ExactPending.has_value();
}

std::int32_t TMpvDevice::Length() {
  // Read once, at open: the length is the media's, and a position checked
  // against it must never pass it.
  return FFile.Open ? FFile.LengthAtOpen : 0;
}

std::int32_t TMpvDevice::Position() {
  if (!FFile.Open) return 0;
  if (FFile.PositionOverride) return *FFile.PositionOverride;
  const std::int32_t LengthMs = Length();
  // mpv's time-pos stops a frame short of the duration at the end.
  if (FFile.Ended || EofReached()) return LengthMs;
  const std::optional<double> Time = TimePos();
  return std::min(Time ? ToMs(*Time) : 0, LengthMs);
}

int TMpvDevice::Mode() {
  if (!FFile.Open) return dmNotReady;
  if (FFile.Ended || FFile.Stopped || EofReached()) return dmStopped;
  return Paused() ? dmPaused : dmPlaying;
}

// ---------------------------------------------------------------------------
// The core's transport state. Each read is a synchronous round trip to the
// core's thread; the window reads the mode and the position several times a
// tick. While the core stands paused, only an event (a seek's, the end's, a
// loss of the file) or a command of the device's own changes them, so the
// reads made since the last of those stand: a paused player wakes the core
// for none of them. While playing, the reads of one tick (within 5 ms, a
// sixth of a frame at 30 fps) share one round trip each; that cut the
// player's CPU by about 5 % on 1024 x 768 H.264.

void TMpvDevice::ForgetStaleReads() {
  const std::uint64_t Wakes = FSignals->EventWakes.load(std::memory_order_acquire);
  const std::int64_t Now = NowMs();
  if (FFile.Reads.EventWakes == Wakes && (FFile.Reads.Paused || Now - FFile.Reads.AtMs < 5)) return;
  FFile.Reads = TCoreReads{};
  FFile.Reads.EventWakes = Wakes;
  FFile.Reads.AtMs = Now;
}

bool TMpvDevice::EofReached() {
  ForgetStaleReads();
  if (!FFile.Reads.Eof) FFile.Reads.Eof = GetFlag("eof-reached", false);
  return *FFile.Reads.Eof;
}

bool TMpvDevice::Paused() {
  ForgetStaleReads();
  if (FFile.Reads.Paused) return true;
  const bool Paused = GetFlag("pause", true);
  // Reads taken from here on stand while nothing wakes the core's client.
  // Not while events wait to be drained: mpv calls the wakeup callback only
  // for the first event after a drain, so a later one would go unnoticed.
  bool Queued = true;
  {
    std::lock_guard<std::mutex> Guard(FSignals->Lock);
    Queued = FSignals->EventsPending;
  }
  FFile.Reads.Paused = Paused && !Queued;
  return Paused;
}

std::optional<double> TMpvDevice::TimePos() {
  ForgetStaleReads();
  if (!FFile.Reads.TimePos) FFile.Reads.TimePos = GetDouble("time-pos");
  return *FFile.Reads.TimePos;
}

ui::IVideoSource* TMpvDevice::Video() {
  return FFile.Open && FFile.HasVideo ? this : nullptr;
}

// ---------------------------------------------------------------------------
// Events and pictures

bool TMpvDevice::Pump() {
  if (FHandle != nullptr) {
    DrainEvents();
    RenderIfDue();
  }
  const bool NewFrame = FFile.NewFrame;
  FFile.NewFrame = false;
  return NewFrame;
}

void TMpvDevice::DrainEvents() {
  if (FHandle == nullptr) return;
  {
    // Cleared before draining: an event queued from here on raises it again.
    std::lock_guard<std::mutex> Guard(FSignals->Lock);
    FSignals->EventsPending = false;
  }
  for (;;) {
    const mpv_event* Event = mpv_wait_event(FHandle, 0);
    if (Event->event_id == MPV_EVENT_NONE) break;
    HandleEvent(*Event);
  }
}

void TMpvDevice::HandleEvent(const mpv_event& Event) {
  switch (Event.event_id) {
    case MPV_EVENT_FILE_LOADED:
      FFile.Loaded = true;
      break;
    case MPV_EVENT_SEEK:
      ++FFile.Seeks;
      FFile.SeekSettled = false;
      break;
    case MPV_EVENT_PLAYBACK_RESTART:
      ++FFile.Restarts;
      FFile.SeekSettled = true;
      break;
    case MPV_EVENT_PROPERTY_CHANGE:
      if (Event.reply_userdata == KPictureSizeReply) ConfigureRenderer();
      break;
    case MPV_EVENT_HOOK:
      if (Event.reply_userdata == KPreloadedHook) OnPreloaded(static_cast<const mpv_event_hook*>(Event.data)->id);
      break;
    case MPV_EVENT_END_FILE: {
      // With keep-open the end of the media does not unload the file: this
      // is a failure to load or a loss of the file (a read error, say). The
      // first one counts; the core plays only the one file.
      if (!FFile.Ended) {
        const auto* End = static_cast<const mpv_event_end_file*>(Event.data);
        FFile.Ended = true;
        FFile.EndReason = End->reason;
        FFile.EndError = End->error;
      }
      break;
    }
    case MPV_EVENT_SHUTDOWN:
      FFile.Ended = true;
      break;
    case MPV_EVENT_LOG_MESSAGE: {
      const auto* Message = static_cast<const mpv_event_log_message*>(Event.data);
      std::string Text = Message->text != nullptr ? Message->text : "";
      while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r')) Text.pop_back();
      if (!Text.empty()) FFile.LastError = Text;
      break;
    }
    default:
      break;
  }
}

bool TMpvDevice::RenderIfDue() {
  if (FRender == nullptr) return false;
  {
    std::lock_guard<std::mutex> Guard(FSignals->Lock);
    FSignals->FramePending = false;
  }
  if ((mpv_render_context_update(FRender) & MPV_RENDER_UPDATE_FRAME) == 0) return false;
  return RenderFrame(TRender::Due);
}

bool TMpvDevice::RenderFrame(TRender Kind, bool ToBuffer) {
  // mpv asks for redraws of the picture it showed last (after a seek, for
  // one); they are rendered, as mpv waits for them, but are no new picture.
  // Without a frame queued mpv renders the last one again.
  mpv_render_frame_info Next{};
  const bool Queued = mpv_render_context_get_info(FRender, {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &Next}) >= 0;
  const bool Redraw = Queued && (Next.flags & MPV_RENDER_FRAME_INFO_REDRAW) != 0;
  if (!FTargetOut->Render(FRender, ToBuffer)) return false;
  bool New = true;
  switch (Kind) {
    case TRender::Due:
      New = !(Redraw && FFile.HasFrame);
      break;
    case TRender::Repeat:
      New = (Queued && !Redraw) || !FFile.HasFrame;
      break;
    case TRender::Resized:
      break;
  }
  if (!New) return false;
  FFile.HasFrame = true;
  FFile.NewFrame = true;
  ++FSerial;
  return true;
}

bool TMpvDevice::LendTarget(std::shared_ptr<const ui::TFrameTarget> Lent) {
  if (FTargetOut->Lend(std::move(Lent))) RenderAgain();
  return FTargetOut->GlOutput() == nullptr;
}

void TMpvDevice::RenderAgain() {
  if (FFile.HasFrame && FRender != nullptr) RenderFrame(TRender::Repeat);
}

bool TMpvDevice::WaitUntil(std::int64_t DeadlineMs, const std::function<bool()>& Done) {
  const auto Deadline = std::chrono::steady_clock::time_point(std::chrono::milliseconds(DeadlineMs));
  for (;;) {
    DrainEvents();
    RenderIfDue();
    if (Done()) return true;
    std::unique_lock<std::mutex> Lock(FSignals->Lock);
    const bool Signalled = FSignals->Changed.wait_until(
        Lock, Deadline, [this] { return FSignals->EventsPending || FSignals->FramePending; });
    Lock.unlock();
    if (!Signalled) {
      DrainEvents();
      RenderIfDue();
      return Done();
    }
  }
}

void TMpvDevice::SetOutputSize(int Width, int Height) {
  Width = std::max(Width, 1);
  Height = std::max(Height, 1);
  if (Width == FWidth && Height == FHeight) return;
  const bool HadFrame = FFile.HasFrame;
  FWidth = Width;
  FHeight = Height;
  ConfigureRenderer();
  FTargetOut->SetSize(Width, Height);
  FFile.HasFrame = false;
  // mpv draws the current picture again when asked to render without a new
  // one, so a paused video follows the size at once.
  if (HadFrame && FRender != nullptr) RenderFrame(TRender::Resized);
}

const std::uint8_t* TMpvDevice::FramePixels() {
  if (!FFile.HasFrame) return nullptr;
  FTargetOut->EndLoan();
  if (FTargetOut->Buffer() == nullptr) {
    if (FRender == nullptr) return nullptr;
    RenderFrame(TRender::Repeat, true);
  }
  return FTargetOut->Buffer();
}

// ---------------------------------------------------------------------------
// What the device accepts: checks of the media before and after it loads

namespace {

// A video track as the container describes it.
struct TVideoTrack {
  std::int64_t Id = -1;
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::int64_t Rotation = 0;  // clockwise, degrees
  bool Default = false;
};

const mpv_node* MapField(const mpv_node& Map, const char* Key) {
  if (Map.format != MPV_FORMAT_NODE_MAP) return nullptr;
  for (int I = 0; I < Map.u.list->num; ++I)
    if (std::strcmp(Map.u.list->keys[I], Key) == 0) return &Map.u.list->values[I];
  return nullptr;
}

std::int64_t IntField(const mpv_node& Map, const char* Key) {
  const mpv_node* Field = MapField(Map, Key);
  return Field != nullptr && Field->format == MPV_FORMAT_INT64 ? Field->u.int64 : 0;
}

bool FlagField(const mpv_node& Map, const char* Key) {
  const mpv_node* Field = MapField(Map, Key);
  return Field != nullptr && Field->format == MPV_FORMAT_FLAG && Field->u.flag != 0;
}

std::string StringField(const mpv_node& Map, const char* Key) {
  const mpv_node* Field = MapField(Map, Key);
  return Field != nullptr && Field->format == MPV_FORMAT_STRING ? Field->u.string : "";
}

// The video track to play: the first one marked default, else the first
// one; never a cover picture of an audio file. None when Id is -1.
TVideoTrack ChooseVideoTrack(const mpv_node& Tracks) {
  TVideoTrack Chosen;
  if (Tracks.format != MPV_FORMAT_NODE_ARRAY) return Chosen;
  for (int I = 0; I < Tracks.u.list->num; ++I) {
    const mpv_node& Track = Tracks.u.list->values[I];
    if (StringField(Track, "type") != "video" || FlagField(Track, "albumart")) continue;
    const bool Default = FlagField(Track, "default");
    if (Chosen.Id >= 0 && (Chosen.Default || !Default)) continue;
    Chosen.Id = IntField(Track, "id");
    Chosen.Width = IntField(Track, "demux-w");
    Chosen.Height = IntField(Track, "demux-h");
    Chosen.Rotation = IntField(Track, "demux-rotation");
    Chosen.Default = Default;
  }
  return Chosen;
}

// The filter that turns the picture upright, for a clockwise rotation in
// degrees, taken to the nearest quarter turn; empty for none.
const char* UprightFilter(std::int64_t Rotation) {
  switch (((Rotation % 360 + 360) % 360 + 45) / 90 % 4) {
    case 1:
      return "lavfi-transpose=dir=clock";
    case 2:
      return "lavfi-hflip,lavfi-vflip";
    case 3:
      return "lavfi-transpose=dir=cclock";
    default:
      return "";
  }
}

// Demuxers of bare video streams: no index and no header with a length, so
// the engine knows their length only as a guess from the bit rate, if at
// all, and the position would run past it.
bool IsBareVideoStream(const std::string& Format) {
  static const char* const Bare[] = {"h264",  "hevc",       "mpegvideo", "m4v",       "cavsvideo", "vc1",
                                     "h261",  "h263",       "dirac",     "avs2",      "avs3",      "obu",
                                     "mjpeg", "mjpeg_2000", "dnxhd",     "ingenient", "rawvideo"};
  for (const char* Name : Bare)
    if (Format == Name) return true;
  return false;
}

}  // namespace

void TMpvDevice::OnPreloaded(std::uint64_t HookId) {
  mpv_node Tracks;
  if (mpv_get_property(FHandle, "track-list", MPV_FORMAT_NODE, &Tracks) >= 0) {
    const TVideoTrack Video = ChooseVideoTrack(Tracks);
    mpv_free_node_contents(&Tracks);
    if (Video.Width > KMaxFrameSide || Video.Height > KMaxFrameSide || Video.Width * Video.Height > KMaxFramePixels) {
      FFile.Refusal = "The picture is larger than the player shows (" + std::to_string(Video.Width) + " x " +
                      std::to_string(Video.Height) + ")";
    } else if (Video.Id >= 0) {
      // The track chosen here is the one played, so that the filter fits it.
      std::int64_t Id = Video.Id;
      mpv_set_property(FHandle, "vid", MPV_FORMAT_INT64, &Id);
      const char* Filter = UprightFilter(Video.Rotation);
      if (*Filter != '\0' && mpv_set_property_string(FHandle, "vf", Filter) < 0)
        FFile.Refusal = "The picture cannot be turned upright";
    }
  }
  // Nothing is decoded of refused media: Open fails as soon as it sees it.
  if (!FFile.Refusal.empty()) {
    mpv_set_property_string(FHandle, "vid", "no");
    mpv_set_property_string(FHandle, "aid", "no");
  }
  mpv_hook_continue(FHandle, HookId);
}

std::string TMpvDevice::CheckPlayable() {
  // A track counts when its decoder has given something: a picture has
  // reached the video output, or sound has its format.
  std::int64_t Value = 0;
  const bool Picture = mpv_get_property(FHandle, "video-out-params/w", MPV_FORMAT_INT64, &Value) >= 0 && Value > 0;
  char* Sound = mpv_get_property_string(FHandle, "audio-params/format");
  const bool HasSound = Sound != nullptr && *Sound != '\0';
  mpv_free(Sound);
  if (!Picture && !HasSound) return "Neither a picture nor sound could be decoded";
  FFile.HasVideo = Picture;

  char* Format = mpv_get_property_string(FHandle, "file-format");
  const bool Bare = Format != nullptr && IsBareVideoStream(Format);
  mpv_free(Format);
  const std::optional<double> Duration = GetDouble("duration");
  if (Bare || !Duration) return "The media's length is not known";
  FFile.LengthAtOpen = ToMs(*Duration);
  return "";
}

// ---------------------------------------------------------------------------
// Properties: every read is a fresh query of the core.

bool TMpvDevice::GetFlag(const char* Name, bool Default) {
  int Flag = 0;
  if (FHandle == nullptr || mpv_get_property(FHandle, Name, MPV_FORMAT_FLAG, &Flag) < 0) return Default;
  return Flag != 0;
}

std::optional<double> TMpvDevice::GetDouble(const char* Name) {
  double Value = 0;
  if (FHandle == nullptr || mpv_get_property(FHandle, Name, MPV_FORMAT_DOUBLE, &Value) < 0) return std::nullopt;
  return Value;
}

}  // namespace media
