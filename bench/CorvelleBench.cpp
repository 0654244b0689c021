// SPDX-License-Identifier: GPL-2.0-or-later
// The player for the benchmark (bench/run): the program exactly as it runs,
// TfrmMain on the real SDL window and libmpv device, between a platform and a
// device that only watch and, where a scenario asks for it, feed input
// through the framework as the window system would.
//
//   CorvelleBench [--stats FILE] [--pause-after MS] [--drag STEPS] [--quit-after MS] MEDIA
//
// Without options it plays MEDIA and closes the window at its end. It writes
// "key value" lines to the stats file:
//   frames_shown     distinct video pictures presented on the screen
//   frames_dropped   pictures mpv dropped (decoder and video output)
//   first_frame_ms   from the start of main to the first presented picture
//   seek_steps       drag scenario: each step, from the pointer movement being
//                    handed to the framework to the presentation of the
//                    picture the seek left (the key frame near the target), in ms
//   rest_ms          drag scenario: from the last movement to the presentation
//                    of the exact picture of its target
// --pause-after MS  presses the pause button MS after the first picture and
//                   stays paused (until --quit-after, or a signal).
// --drag STEPS      1 s after the first picture presses the seek track near
//                   its left end and drags the thumb right in STEPS steps of
//                   20 pixels, each once the previous one is on screen.
// --quit-after MS   closes the window MS after the first picture.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "entry/Program.h"
#include "entry/Session.h"
#include "media/MediaPlayer.h"
#include "media/mpv/MpvDevice.h"
#include "ui/sdl/SdlPlatform.h"
#include "window/Main.h"

namespace {

using namespace ui;

constexpr int DragStartDelayMs = 1000;
constexpr int DragStepPixels = 20;
constexpr int DragStepGapMs = 150;
constexpr int DragStepTimeoutMs = 3000;
constexpr int EndCheckIntervalMs = 50;

struct TOptions {
  std::string StatsPath;
  std::string Media;
  int PauseAfterMs = -1;
  int DragSteps = 0;
  int QuitAfterMs = -1;
};

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The libmpv device, counting the seeks that have finished and the picture
// each one left.
class TBenchDevice : public media::IMediaDevice {
 public:
  TBenchDevice(std::unique_ptr<media::TMpvDevice> Inner, TBenchDevice*& Slot) : FInner(std::move(Inner)), FSlot(Slot) {
    FSlot = this;
  }
  ~TBenchDevice() override {
    if (FSlot == this) FSlot = nullptr;
  }

  void Open(const std::string& Path) override { FInner->Open(Path); }
  void Close() override { FInner->Close(); }
  bool IsOpen() const override { return FInner->IsOpen(); }
  void Play() override { FInner->Play(); }
  void Pause() override { FInner->Pause(); }
  void Seek(std::int32_t PositionMs) override {
    FInner->Seek(PositionMs);
    ++FSeeks;
    FSeekSerial = FInner->FrameSerial();
  }
  void SeekFast(std::int32_t PositionMs) override {
    FInner->SeekFast(PositionMs);
    ++FSeeks;
    FSeekSerial = FInner->FrameSerial();
  }
  std::int32_t Position() override { return FInner->Position(); }
  std::int32_t Length() override { return FInner->Length(); }
  int Mode() override { return FInner->Mode(); }
  IVideoSource* Video() override { return FInner->Video(); }
  bool Pump() override { return FInner->Pump(); }

  std::uint64_t Seeks() const { return FSeeks; }
  std::uint64_t SeekSerial() const { return FSeekSerial; }
  std::int64_t DroppedFrames() { return FInner->DroppedFrames(); }
  bool SeekPending() { return FInner->SeekPending(); }
  std::uint64_t FrameSerial() const { return FInner->FrameSerial(); }

 private:
  std::unique_ptr<media::TMpvDevice> FInner;
  TBenchDevice*& FSlot;
  std::uint64_t FSeeks = 0;
  std::uint64_t FSeekSerial = 0;
};

// Passes every drawing call on, noting which video picture the frame shows.
class TBenchCanvas : public ICanvas {
 public:
  ICanvas* Inner = nullptr;
  bool DrewVideo = false;
  std::uint64_t VideoSerial = 0;

  void FillRect(const TRect& R, TColor Color, const TRect& Clip) override { Inner->FillRect(R, Color, Clip); }
  void DrawBitmap(const TBitmap& Bitmap, const TRect& Dest, const TRect& Clip) override {
    Inner->DrawBitmap(Bitmap, Dest, Clip);
  }
  void DrawText(const TFont& Font, const std::string& Text, int X, int Y, const TRect& Clip) override {
    Inner->DrawText(Font, Text, X, Y, Clip);
  }
  void DrawVideo(IVideoSource& Source, const TRect& Dest, const TRect& Clip) override {
    DrewVideo = true;
    VideoSerial = Source.FrameSerial();
    Inner->DrawVideo(Source, Dest, Clip);
  }
};

// The SDL platform, watched: it counts presented pictures, runs the
// scenario's input and ends the run.
class TBenchPlatform : public IPlatform {
 public:
  TBenchPlatform(IPlatform& Inner, const TOptions& Options) : FInner(Inner), FOptions(Options) {}

  TBenchDevice* Device = nullptr;
  std::int64_t StartMs = SteadyMs();
  std::int64_t FirstFrameMs = -1;
  std::uint64_t FramesShown = 0;
  std::int64_t FramesDropped = -1;
  std::vector<std::int64_t> SeekSteps;
  std::int64_t RestMs = -1;

  IClock& Clock() override { return FInner.Clock(); }
  TSize ScreenSize() override { return FInner.ScreenSize(); }
  void CreateWindow(const TWindowParams& Params) override { FInner.CreateWindow(Params); }
  void ShowWindow() override { FInner.ShowWindow(); }
  void DestroyWindow() override { FInner.DestroyWindow(); }
  void SetWindowTitle(const std::string& Title) override { FInner.SetWindowTitle(Title); }
  void SetCursorVisible(bool Visible) override { FInner.SetCursorVisible(Visible); }
  void Wake() override { FInner.Wake(); }
  bool AnswerMessageBox(TMessageKind Kind, const std::string& Title, const std::string& Text) override {
    return FInner.AnswerMessageBox(Kind, Title, Text);
  }
  void CreateBoxWindow(const TWindowParams& Params) override { FInner.CreateBoxWindow(Params); }
  void DestroyBoxWindow() override { FInner.DestroyBoxWindow(); }
  ICanvas& BeginBoxFrame() override { return FInner.BeginBoxFrame(); }
  void EndBoxFrame() override { FInner.EndBoxFrame(); }

  bool WaitEvent(std::int64_t DeadlineMs, TInputEvent& Event) override {
    if (TakeScripted(Event)) return true;
    std::int64_t Deadline = DeadlineMs;
    const std::int64_t Next = NextScriptedMs();
    if (Next >= 0 && (Deadline < 0 || Next < Deadline)) Deadline = Next;
    return FInner.WaitEvent(Deadline, Event) || TakeScripted(Event);
  }

  bool PollEvent(TInputEvent& Event) override { return TakeScripted(Event) || FInner.PollEvent(Event); }

  ICanvas& BeginFrame() override {
    FCanvas.Inner = &FInner.BeginFrame();
    FCanvas.DrewVideo = false;
    return FCanvas;
  }

  void EndFrame() override {
    FInner.EndFrame();
    if (!FCanvas.DrewVideo) return;
    const std::int64_t Now = Clock().NowMs();
    if (FramesShown == 0 || FCanvas.VideoSerial != FShownSerial) {
      ++FramesShown;
      FShownSerial = FCanvas.VideoSerial;
    }
    if (FirstFrameMs < 0) {
      FirstFrameMs = SteadyMs() - StartMs;
      FFirstFrameAt = Now;
      StartScenario();
    }
    if (FStepPending && Device && Device->Seeks() > FSeeksAtStep && FCanvas.VideoSerial >= Device->SeekSerial()) {
      FStepPending = false;
      SeekSteps.push_back(Now - FStepStartedAt);
      ScheduleNextStep(Now + DragStepGapMs);
    }
    CheckRest();
  }

 private:
  struct TScripted {
    std::int64_t AtMs;
    TInputEvent Event;
    bool DragStep = false;
  };

  // The point in window client pixels at the middle of a control, or at X in it.
  static TPoint PointIn(const TControl& Control, int X = -1) {
    const TPoint P = Control.ClientToScreen({X < 0 ? Control.Width() / 2 : X, Control.Height() / 2});
    return frmMain->ScreenToClient(P);
  }

  static TInputEvent Pointer(TInputKind Kind, TPoint P) {
    TInputEvent E;
    E.Kind = Kind;
    E.X = P.X;
    E.Y = P.Y;
    E.Button = TMouseButton::mbLeft;
    return E;
  }

  void Push(std::int64_t AtMs, const TInputEvent& Event, bool DragStep = false) {
    FScript.push_back({AtMs, Event, DragStep});
  }

  void StartScenario() {
    if (FOptions.PauseAfterMs >= 0 && frmMain) {
      const TPoint P = PointIn(*frmMain->imgPause_Normal);
      const std::int64_t At = FFirstFrameAt + FOptions.PauseAfterMs;
      Push(At, Pointer(TInputKind::MouseMove, P));
      Push(At, Pointer(TInputKind::MouseDown, P));
      Push(At, Pointer(TInputKind::MouseUp, P));
    }
    if (FOptions.DragSteps > 0 && frmMain) {
      // Pressed beside the thumb, which lies at the track's left end.
      FDragX = frmMain->imgSliderBackground->Width() / 10;
      const TPoint P = PointIn(*frmMain->imgSliderBackground, FDragX);
      const std::int64_t At = FFirstFrameAt + DragStartDelayMs;
      Push(At, Pointer(TInputKind::MouseMove, P));
      Push(At, Pointer(TInputKind::MouseDown, P));
      ScheduleNextStep(At + DragStepGapMs);
    }
    if (FOptions.QuitAfterMs >= 0) FQuitAt = FFirstFrameAt + FOptions.QuitAfterMs;
  }

  // After the last step: once the exact picture of its target is on the
  // screen, the rest time is taken and the run ends.
  void CheckRest() {
    if (!FRestPending || !Device || Device->SeekPending() || FShownSerial < Device->FrameSerial()) return;
    FRestPending = false;
    RestMs = Clock().NowMs() - FStepStartedAt;
    FQuitAt = Clock().NowMs() + 300;
  }

  void ScheduleNextStep(std::int64_t AtMs) {
    if (!frmMain) return;
    if (FStepsIssued == FOptions.DragSteps) {
      Push(AtMs, Pointer(TInputKind::MouseUp, PointIn(*frmMain->imgSliderBackground, FDragX)));
      FRestPending = true;
      FQuitAt = AtMs + DragStepTimeoutMs;
      return;
    }
    ++FStepsIssued;
    FDragX += DragStepPixels;
    Push(AtMs, Pointer(TInputKind::MouseMove, PointIn(*frmMain->imgSliderBackground, FDragX)), true);
  }

  std::int64_t NextScriptedMs() {
    std::int64_t Next = FQuitAt >= 0 ? FQuitAt : -1;
    if (!FScript.empty() && (Next < 0 || FScript.front().AtMs < Next)) Next = FScript.front().AtMs;
    if (FRestPending) {
      const std::int64_t Check = Clock().NowMs() + EndCheckIntervalMs / 5;
      if (Next < 0 || Check < Next) Next = Check;
    }
    if (FirstFrameMs >= 0 && FQuitAt < 0 && FOptions.PauseAfterMs < 0 && FOptions.DragSteps == 0) {
      const std::int64_t Check = FLastEndCheck + EndCheckIntervalMs;
      if (Next < 0 || Check < Next) Next = Check;
    }
    return Next;
  }

  bool TakeScripted(TInputEvent& Event) {
    CheckRest();
    const std::int64_t Now = Clock().NowMs();
    if (FStepPending && Now - FStepStartedAt > DragStepTimeoutMs) {
      FStepPending = false;
      SeekSteps.push_back(Now - FStepStartedAt);
      ScheduleNextStep(Now);
    }
    if (!FScript.empty() && FScript.front().AtMs <= Now) {
      Event = FScript.front().Event;
      if (FScript.front().DragStep) {
        FStepPending = true;
        FStepStartedAt = Now;
        FSeeksAtStep = Device ? Device->Seeks() : 0;
      }
      FScript.pop_front();
      return true;
    }
    if (!FClosing && FQuitAt < 0 && FirstFrameMs >= 0 && FOptions.PauseAfterMs < 0 && FOptions.DragSteps == 0 &&
        Now - FLastEndCheck >= EndCheckIntervalMs) {
      FLastEndCheck = Now;
      if (Device && Device->IsOpen() && Device->Length() > 0 && Device->Position() >= Device->Length()) FQuitAt = Now;
    }
    if (!FClosing && FQuitAt >= 0 && Now >= FQuitAt) {
      FClosing = true;
      if (Device) FramesDropped = Device->DroppedFrames();
      Event = TInputEvent{};
      Event.Kind = TInputKind::Close;
      return true;
    }
    return false;
  }

  IPlatform& FInner;
  TOptions FOptions;
  TBenchCanvas FCanvas;
  std::uint64_t FShownSerial = 0;
  std::int64_t FFirstFrameAt = 0;
  std::deque<TScripted> FScript;
  std::int64_t FQuitAt = -1;
  std::int64_t FLastEndCheck = 0;
  bool FClosing = false;
  int FDragX = 0;
  int FStepsIssued = 0;
  bool FStepPending = false;
  bool FRestPending = false;
  std::int64_t FStepStartedAt = 0;
  std::uint64_t FSeeksAtStep = 0;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: CorvelleBench [--stats FILE] [--pause-after MS] [--drag STEPS] [--quit-after MS] MEDIA\n");
  std::exit(2);
}

TOptions ParseOptions(int Argc, char** Argv) {
  TOptions O;
  for (int I = 1; I < Argc; ++I) {
    const std::string A = Argv[I];
    const bool HasValue = I + 1 < Argc;
    if (A == "--stats" && HasValue)
      O.StatsPath = Argv[++I];
    else if (A == "--pause-after" && HasValue)
      O.PauseAfterMs = std::atoi(Argv[++I]);
    else if (A == "--drag" && HasValue)
      O.DragSteps = std::atoi(Argv[++I]);
    else if (A == "--quit-after" && HasValue)
      O.QuitAfterMs = std::atoi(Argv[++I]);
    else if (!A.empty() && A[0] != '-' && O.Media.empty())
      O.Media = A;
    else
      Usage();
  }
  if (O.Media.empty()) Usage();
  return O;
}

void WriteStats(const TOptions& Options, const TBenchPlatform& Bench) {
  if (Options.StatsPath.empty()) return;
  FILE* Out = std::fopen(Options.StatsPath.c_str(), "w");
  if (!Out) return;
  std::fprintf(Out, "frames_shown %llu\n", static_cast<unsigned long long>(Bench.FramesShown));
  std::fprintf(Out, "frames_dropped %lld\n", static_cast<long long>(Bench.FramesDropped));
  std::fprintf(Out, "first_frame_ms %lld\n", static_cast<long long>(Bench.FirstFrameMs));
  std::fprintf(Out, "seek_steps");
  for (const std::int64_t Ms : Bench.SeekSteps) std::fprintf(Out, " %lld", static_cast<long long>(Ms));
  std::fprintf(Out, "\n");
  std::fprintf(Out, "rest_ms %lld\n", static_cast<long long>(Bench.RestMs));
  std::fclose(Out);
}

}  // namespace

int main(int Argc, char** Argv) {
  // As the program starts: no bus or sound server is started on its behalf.
  PrepareProcess();
  const TOptions Options = ParseOptions(Argc, Argv);
  std::unique_ptr<TSdlPlatform> Sdl;
  try {
    Sdl = std::make_unique<TSdlPlatform>();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "CorvelleBench: %s\n", E.what());
    return 1;
  }
  TBenchPlatform Bench(*Sdl, Options);
  TSdlPlatform* Window = Sdl.get();
  media::SetMediaDeviceFactory([&Bench, Window]() -> std::unique_ptr<media::IMediaDevice> {
    auto Inner = std::make_unique<media::TMpvDevice>([Window] { Window->Wake(); });
    return std::make_unique<TBenchDevice>(std::move(Inner), Bench.Device);
  });
  const int Status = RunProgram(Bench, {Options.Media});
  media::SetMediaDeviceFactory(nullptr);
  WriteStats(Options, Bench);
  return Status;
}
