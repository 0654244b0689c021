// SPDX-License-Identifier: GPL-2.0-or-later
// The SDL backend on a real X server: every test starts its own Xvfb at the
// size it needs, drives it with real input from xdotool and reads back what
// the screen shows.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "support/ScreenGrab.h"
#include "support/VideoPaths.h"
#include "support/Xdotool.h"
#include "support/Xvfb.h"
#include "ui/Dialogs.h"
#include "ui/Text.h"
#include "ui/sdl/SdlGlOutput.h"
#include "ui/sdl/SdlPlatform.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

constexpr TColor clRed = 0xFF0000;
constexpr TColor clGreen = 0x00FF00;
constexpr TColor clBlue = 0x0000FF;
constexpr TColor clYellow = 0xFFFF00;
constexpr TColor clMagenta = 0xFF00FF;
constexpr TColor clCyan = 0x00FFFF;
constexpr TColor clGray = 0x808080;

std::string Hex(std::uint32_t C) {
  std::ostringstream S;
  S << std::hex << "0x" << C;
  return S.str();
}

bool Near(std::uint32_t A, std::uint32_t B, int Tolerance) {
  for (int Shift : {0, 8, 16})
    if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > Tolerance) return false;
  return true;
}

// A video source holding one solid-coloured picture per half, in bgr0 bytes.
class TFakeVideo : public IVideoSource {
 public:
  void SetOutputSize(int, int) override {}
  bool HasFrame() const override { return !FPixels.empty(); }
  const std::uint8_t* FramePixels() override { return FPixels.empty() ? nullptr : FPixels.data(); }
  int FrameWidth() const override { return FWidth; }
  int FrameHeight() const override { return FHeight; }
  int FrameStride() const override { return FStride; }
  std::uint64_t FrameSerial() const override { return FSerial; }

  // Paints Left over the left half and Right over the right half. A new
  // serial marks it as a new frame; without one the source is lying, as a
  // test may make it.
  void Paint(int Width, int Height, TColor Left, TColor Right, bool NewSerial = true) {
    FWidth = Width;
    FHeight = Height;
    FStride = Width * 4 + 16;  // rows padded, as decoders do
    FPixels.assign(std::size_t(FStride) * Height, 0);
    for (int Y = 0; Y < Height; ++Y) {
      for (int X = 0; X < Width; ++X) {
        const TColor C = X < Width / 2 ? Left : Right;
        std::uint8_t* P = &FPixels[std::size_t(Y) * FStride + X * 4];
        P[0] = BlueOf(C);
        P[1] = GreenOf(C);
        P[2] = RedOf(C);
        P[3] = 0;
      }
    }
    if (NewSerial) ++FSerial;
  }

 private:
  std::vector<std::uint8_t> FPixels;
  int FWidth = 0, FHeight = 0, FStride = 0;
  std::uint64_t FSerial = 0;
};

// A source that renders straight into a lent target, as the engine does:
// each picture one solid colour. Counts the loans and the renders asked for.
class TLendingVideo : public TFakeVideo {
 public:
  bool LendTarget(std::shared_ptr<const TFrameTarget> Target) override {
    ++Loans;
    FTarget = std::move(Target);
    Render();
    return true;
  }
  void RenderAgain() override {
    ++Renders;
    Render();
  }
  // A new picture, rendered where pictures go, as the engine's pump does.
  void NewPicture(int Width, int Height, TColor Color) {
    FColor = Color;
    Paint(Width, Height, Color, Color);
    Render();
  }
  // Drops the share of the target, as a source that is gone.
  void Forget() { FTarget.reset(); }
  bool Lent() const { return FTarget && FTarget->Pixels; }

  int Loans = 0;
  int Renders = 0;

 private:
  void Render() {
    if (!Lent()) return;
    for (int Y = 0; Y < FTarget->Height; ++Y) {
      std::uint8_t* Row = FTarget->Pixels + std::size_t(Y) * FTarget->Stride;
      for (int X = 0; X < FTarget->Width; ++X) {
        Row[X * 4] = BlueOf(FColor);
        Row[X * 4 + 1] = GreenOf(FColor);
        Row[X * 4 + 2] = RedOf(FColor);
        Row[X * 4 + 3] = 0;
      }
    }
  }

  std::shared_ptr<const TFrameTarget> FTarget;
  TColor FColor = clBlack;
};

// A display of the given size with the platform started on it.
class TLiveDisplay {
 public:
  TLiveDisplay(int Width, int Height, TVideoOutputChoice Choice = TVideoOutputChoice::Software)
      : Xvfb(Width, Height), Input(Xvfb.Display()) {
    Xvfb.SetDisplayEnv();
    setenv("SDL_VIDEODRIVER", "x11", 1);
    Platform = std::make_unique<TSdlPlatform>(nullptr, Choice);
  }

  test::TXvfb Xvfb;
  test::TXdotool Input;
  std::unique_ptr<TSdlPlatform> Platform;

  int Width() const { return Xvfb.Width(); }
  int Height() const { return Xvfb.Height(); }
  std::int64_t Now() { return Platform->Clock().NowMs(); }

  // The program's window: the whole screen, borderless, on top.
  void OpenWindow(const std::string& Title = "Corvelle test window") {
    TWindowParams Params;
    Params.Title = Title;
    Params.Bounds = TRect::FromBounds(0, 0, Width(), Height());
    Params.Icon = std::make_shared<TBitmap>(32, 32, clBlue);
    Platform->CreateWindow(Params);
    Platform->ShowWindow();
  }

  // The next event that Match accepts, skipping others; false at the deadline.
  bool WaitFor(const std::function<bool(const TInputEvent&)>& Match, TInputEvent& Event,
               std::chrono::milliseconds Timeout = 3s) {
    const std::int64_t Deadline = Now() + Timeout.count();
    while (Platform->WaitEvent(Deadline, Event))
      if (Match(Event)) return true;
    return false;
  }
  bool WaitForKind(TInputKind Kind, TInputEvent& Event, std::chrono::milliseconds Timeout = 3s) {
    return WaitFor([Kind](const TInputEvent& E) { return E.Kind == Kind; }, Event, Timeout);
  }

  // Takes what is queued, so that a test starts from a quiet queue.
  void Drain() {
    TInputEvent Ignored;
    while (Platform->PollEvent(Ignored)) {
    }
  }

  // Draws frames until the screen shows the one Accept recognises; a frame
  // drawn before the window is mapped may be lost.
  test::TScreenImage DrawUntilShown(const std::function<void(ICanvas&)>& Draw,
                                    const std::function<bool(const test::TScreenImage&)>& Accept) {
    const auto Deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
      Drain();
      Draw(Platform->BeginFrame());
      Platform->EndFrame();
      test::TScreenImage Shot = test::GrabScreenWhen(Xvfb.Display(), Accept, 300ms);
      if ((Shot.Width > 0 && Accept(Shot)) || std::chrono::steady_clock::now() >= Deadline) return Shot;
    }
  }
};

long VoluntarySwitchesOfThisThread() {
  rusage Usage{};
  getrusage(RUSAGE_THREAD, &Usage);
  return Usage.ru_nvcsw;
}

struct TScreenCase {
  int Width;
  int Height;
};
void PrintTo(const TScreenCase& C, std::ostream* Os) {
  *Os << C.Width << "x" << C.Height;
}

class SdlScreenTest : public testing::TestWithParam<TScreenCase> {};

TEST_P(SdlScreenTest, ScreenSizeIsTheWholeScreen) {
  TLiveDisplay S(GetParam().Width, GetParam().Height);
  EXPECT_EQ(S.Platform->ScreenSize(), (TSize{GetParam().Width, GetParam().Height}));
}

INSTANTIATE_TEST_SUITE_P(Screens, SdlScreenTest, testing::Values(TScreenCase{1024, 768}, TScreenCase{1280, 1024}));

// The two ways to the screen; GL forced, as this machine's is Mesa's
// software renderer.
class SdlPathTest : public testing::TestWithParam<TVideoOutputChoice> {};
INSTANTIATE_TEST_SUITE_P(Paths, SdlPathTest, testing::Values(TVideoOutputChoice::Software, TVideoOutputChoice::Gl),
                         [](const testing::TestParamInfo<TVideoOutputChoice>& Info) {
                           return Info.param == TVideoOutputChoice::Gl ? "Gl" : "Software";
                         });

// One frame with every kind of drawing, compared with the whole screen: the
// window must cover it exactly (the root is white), clips must hold, bitmaps
// scale without smoothing, text has its mask's coverage of its colour, video
// fills its rectangle; on either path.
TEST_P(SdlPathTest, FrameCoversTheScreenWithWhatWasDrawn) {
  if (GetParam() == TVideoOutputChoice::Gl) SKIP_UNLESS_GL_PATH_TESTABLE();
  TLiveDisplay S(1024, 768, GetParam());
  S.OpenWindow();
  ASSERT_EQ(S.Platform->GlVideoOutput() != nullptr, GetParam() == TVideoOutputChoice::Gl);
  const int W = S.Width(), H = S.Height();
  const TRect All = TRect::FromBounds(0, 0, W, H);

  auto Checker = std::make_shared<TBitmap>(2, 2);
  Checker->SetPixel(0, 0, clRed);
  Checker->SetPixel(1, 0, clGreen);
  Checker->SetPixel(0, 1, clBlue);
  Checker->SetPixel(1, 1, clWhite);
  TFakeVideo Video;
  Video.Paint(64, 48, clBlue, clYellow);
  TFont Font;
  Font.Name = "Arial";
  Font.Height = -12;
  Font.Color = Rgb(255, 160, 0);
  const std::string Readout = "00:00 / 00:00";
  const TRect VideoRect = TRect::FromBounds(100, 200, 320, 240);
  const TPoint TextAt{600, 300};
  // A picture of exactly its place's size goes straight into the window's
  // image: it keeps to its clip and to the order of drawing around it.
  TFakeVideo Exact;
  Exact.Paint(120, 60, clGreen, clMagenta);
  const TRect ExactRect = TRect::FromBounds(700, 400, 120, 60);
  const TRect Over = TRect::FromBounds(760, 420, 20, 20);

  const auto Draw = [&](ICanvas& C) {
    C.FillRect(All, clBlack, All);
    C.FillRect(TRect::FromBounds(0, 0, 1, 1), clMagenta, All);
    C.FillRect(TRect::FromBounds(W - 1, H - 1, 1, 1), clCyan, All);
    C.FillRect(TRect::FromBounds(10, 10, 100, 50), clRed, All);
    // Only the right half lies inside the clip.
    C.FillRect(TRect::FromBounds(200, 10, 100, 50), clGreen, TRect::FromBounds(250, 0, 100, 100));
    C.DrawBitmap(*Checker, TRect::FromBounds(400, 10, 40, 40), All);
    C.DrawBitmap(*Checker, TRect::FromBounds(500, 10, 40, 40), TRect::FromBounds(500, 10, 20, 40));
    C.DrawVideo(Video, VideoRect, All);
    C.DrawText(Font, Readout, TextAt.X, TextAt.Y, All);
    C.FillRect(ExactRect, clRed, All);
    C.DrawVideo(Exact, ExactRect, TRect::FromBounds(730, 0, 400, 1000));
    C.FillRect(Over, clWhite, All);
  };
  const test::TScreenImage Shot = S.DrawUntilShown(Draw, [&](const test::TScreenImage& I) {
    return I.Width == W && I.Height == H && I.Pixel(0, 0) == clMagenta && I.Pixel(W - 1, H - 1) == clCyan;
  });
  ASSERT_EQ(Shot.Width, W);
  ASSERT_EQ(Shot.Height, H);

  // What every pixel must be; the video's edges and the text have tolerances.
  std::vector<TColor> Expected(std::size_t(W) * H, clBlack);
  const auto Fill = [&](const TRect& R, TColor C) {
    for (int Y = R.Top; Y < R.Bottom; ++Y)
      for (int X = R.Left; X < R.Right; ++X) Expected[std::size_t(Y) * W + X] = C;
  };
  Fill(TRect::FromBounds(0, 0, 1, 1), clMagenta);
  Fill(TRect::FromBounds(W - 1, H - 1, 1, 1), clCyan);
  Fill(TRect::FromBounds(10, 10, 100, 50), clRed);
  Fill(TRect::FromBounds(250, 10, 50, 50), clGreen);
  Fill(TRect::FromBounds(400, 10, 20, 20), clRed);
  Fill(TRect::FromBounds(420, 10, 20, 20), clGreen);
  Fill(TRect::FromBounds(400, 30, 20, 20), clBlue);
  Fill(TRect::FromBounds(420, 30, 20, 20), clWhite);
  Fill(TRect::FromBounds(500, 10, 20, 20), clRed);
  Fill(TRect::FromBounds(500, 30, 20, 20), clBlue);
  Fill(TRect::FromBounds(VideoRect.Left, VideoRect.Top, VideoRect.Width() / 2, VideoRect.Height()), clBlue);
  Fill(TRect::FromBounds(VideoRect.Left + VideoRect.Width() / 2, VideoRect.Top, VideoRect.Width() / 2,
                         VideoRect.Height()),
       clYellow);
  Fill(TRect::FromBounds(700, 400, 30, 60), clRed);
  Fill(TRect::FromBounds(730, 400, 30, 60), clGreen);
  Fill(TRect::FromBounds(760, 400, 60, 60), clMagenta);
  Fill(Over, clWhite);
  const TTextMask& Mask = RasterizeText(Font, Readout);
  ASSERT_EQ(Mask.Width, 71);

  int Wrong = 0;
  std::string FirstWrong;
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X) {
      TColor Want = Expected[std::size_t(Y) * W + X];
      int Tolerance = 0;
      const bool InText = X >= TextAt.X && X < TextAt.X + Mask.Width && Y >= TextAt.Y && Y < TextAt.Y + Mask.Height;
      if (InText) {
        const int Cover = Mask.Coverage[std::size_t(Y - TextAt.Y) * Mask.Width + (X - TextAt.X)];
        Want = Rgb(Cover, Cover * 160 / 255, 0);
        Tolerance = 2;
      }
      // Linear filtering blends the video's colours near its middle seam.
      const int Seam = VideoRect.Left + VideoRect.Width() / 2;
      if (VideoRect.Contains({X, Y}) && std::abs(X - Seam) <= 8) continue;
      if (VideoRect.Contains({X, Y})) Tolerance = 2;
      const TColor Got = Shot.Pixel(X, Y);
      if (!Near(Got, Want, Tolerance)) {
        if (Wrong++ == 0)
          FirstWrong = "(" + std::to_string(X) + "," + std::to_string(Y) + ") is " + Hex(Got) + ", not " + Hex(Want);
      }
    }
  }
  EXPECT_EQ(Wrong, 0) << FirstWrong;
}

// Uploads follow the sources: a video frame only when its serial changes
// (and again at a new size), a bitmap when its content (serial) changes.
TEST(SdlPlatformTest, TexturesFollowTheirSources) {
  TLiveDisplay S(640, 480);
  S.OpenWindow();
  const TRect All = TRect::FromBounds(0, 0, 640, 480);
  const TRect VideoRect = TRect::FromBounds(0, 0, 200, 100);
  const TRect BitmapRect = TRect::FromBounds(300, 0, 50, 50);
  TFakeVideo Video;
  auto Picture = std::make_shared<TBitmap>(1, 1, clRed);
  const auto Frame = [&](TColor Marker) {
    return S.DrawUntilShown(
        [&](ICanvas& C) {
          C.FillRect(All, clBlack, All);
          C.FillRect(TRect::FromBounds(600, 400, 10, 10), Marker, All);
          C.DrawVideo(Video, VideoRect, All);
          C.DrawBitmap(*Picture, BitmapRect, All);
        },
        [&](const test::TScreenImage& I) { return I.Width == 640 && I.Pixel(605, 405) == Marker; });
  };
  // Points well inside each half of the video and inside the bitmap.
  const auto Left = [](const test::TScreenImage& I) { return I.Pixel(20, 50); };
  const auto Right = [](const test::TScreenImage& I) { return I.Pixel(180, 50); };
  const auto Pic = [](const test::TScreenImage& I) { return I.Pixel(325, 25); };

  Video.Paint(64, 32, clBlue, clGreen);
  test::TScreenImage Shot = Frame(clRed);
  ASSERT_EQ(Shot.Width, 640);
  EXPECT_TRUE(Near(Left(Shot), clBlue, 2)) << Hex(Left(Shot));
  EXPECT_TRUE(Near(Right(Shot), clGreen, 2)) << Hex(Right(Shot));
  EXPECT_EQ(Pic(Shot), clRed);

  // Same serial: the texture keeps the frame it has.
  Video.Paint(64, 32, clYellow, clYellow, /*NewSerial=*/false);
  Shot = Frame(clGreen);
  ASSERT_EQ(Shot.Width, 640);
  EXPECT_TRUE(Near(Left(Shot), clBlue, 2)) << Hex(Left(Shot));

  // New serial: the new frame; a changed bitmap shows its new content.
  Video.Paint(64, 32, clYellow, clMagenta);
  Picture->SetPixel(0, 0, clCyan);
  Shot = Frame(clBlue);
  ASSERT_EQ(Shot.Width, 640);
  EXPECT_TRUE(Near(Left(Shot), clYellow, 2)) << Hex(Left(Shot));
  EXPECT_TRUE(Near(Right(Shot), clMagenta, 2)) << Hex(Right(Shot));
  EXPECT_EQ(Pic(Shot), clCyan);

  // A new size with it.
  Video.Paint(32, 16, clWhite, clRed);
  Shot = Frame(clWhite);
  ASSERT_EQ(Shot.Width, 640);
  EXPECT_TRUE(Near(Left(Shot), clWhite, 2)) << Hex(Left(Shot));
  EXPECT_TRUE(Near(Right(Shot), clRed, 2)) << Hex(Right(Shot));
}

// A source that can render into the window's image gets the memory of its
// place lent once and renders there; the canvas copies nothing, asks for the
// picture again only where drawing spoilt it and this frame does not cover
// it again, never lends what a clip cuts, and takes the loan back when the
// window's image is made again at a new size.
TEST(SdlPlatformTest, VideoRendersStraightIntoTheWindowWhereNothingSpoilsIt) {
  TLiveDisplay S(640, 480);
  const std::string Title = "Corvelle lending window";
  S.OpenWindow(Title);
  const TRect All = TRect::FromBounds(0, 0, 640, 480);
  const TRect VideoRect = TRect::FromBounds(40, 40, 320, 240);
  const TRect Bar = TRect::FromBounds(40, 240, 320, 40);
  TLendingVideo Video;
  TColor Marker = clRed;
  const auto Frame = [&](bool WithBar, const TRect& Clip = TRect::FromBounds(0, 0, 640, 480)) {
    Marker = Marker == clRed ? clGreen : clRed;
    return S.DrawUntilShown(
        [&](ICanvas& C) {
          C.FillRect(All, clBlack, All);
          C.FillRect(TRect::FromBounds(600, 400, 10, 10), Marker, All);
          C.DrawVideo(Video, VideoRect, Clip);
          if (WithBar) C.FillRect(Bar, clWhite, All);
        },
        [&](const test::TScreenImage& I) { return I.Width == 640 && I.Pixel(605, 405) == Marker; });
  };
  const auto Picture = [](const test::TScreenImage& I) { return I.Pixel(200, 100); };
  const auto UnderBar = [](const test::TScreenImage& I) { return I.Pixel(200, 260); };

  Video.NewPicture(320, 240, clBlue);
  test::TScreenImage Shot = Frame(true);
  ASSERT_EQ(Shot.Width, 640);
  EXPECT_EQ(Picture(Shot), clBlue);
  EXPECT_EQ(UnderBar(Shot), clWhite);
  EXPECT_EQ(Video.Loans, 1);
  EXPECT_EQ(Video.Renders, 0);

  // The bar again over its own spot: nothing to render again.
  Shot = Frame(true);
  EXPECT_EQ(UnderBar(Shot), clWhite);
  EXPECT_EQ(Video.Renders, 0);

  // The bar gone: the picture again where it was, once.
  Shot = Frame(false);
  EXPECT_EQ(UnderBar(Shot), clBlue);
  EXPECT_EQ(Video.Renders, 1);
  Shot = Frame(false);
  EXPECT_EQ(Video.Renders, 1);

  // A new picture rendered by the source shows without being asked for.
  Video.NewPicture(320, 240, clYellow);
  Shot = Frame(true);
  EXPECT_EQ(Picture(Shot), clYellow);
  EXPECT_EQ(UnderBar(Shot), clWhite);
  Shot = Frame(false);
  EXPECT_EQ(UnderBar(Shot), clYellow);
  EXPECT_EQ(Video.Renders, 2);
  EXPECT_EQ(Video.Loans, 1);

  // A clip that cuts the picture: copied within the clip, nothing lent.
  Shot = Frame(false, TRect::FromBounds(0, 0, 200, 480));
  EXPECT_EQ(Shot.Pixel(100, 100), clYellow);
  EXPECT_EQ(Shot.Pixel(300, 100), clBlack);
  EXPECT_EQ(Video.Loans, 1);

  // A source that gave the loan back is lent the memory again.
  Video.Forget();
  Shot = Frame(false);
  EXPECT_EQ(Picture(Shot), clYellow);
  EXPECT_EQ(Video.Loans, 2);

  // A new window size: the loan is taken back as SDL reports it, before the
  // image is made again, and the new image is lent.
  const std::string Window = S.Input.WaitForWindow(Title, 3s);
  ASSERT_FALSE(Window.empty());
  ASSERT_EQ(S.Input.Run({"windowsize", Window, "600", "440"}), 0);
  TInputEvent Event;
  ASSERT_TRUE(S.WaitForKind(TInputKind::Resize, Event));
  EXPECT_FALSE(Video.Lent());
  Shot = S.DrawUntilShown(
      [&](ICanvas& C) {
        C.FillRect(All, clBlack, All);
        C.DrawVideo(Video, VideoRect, All);
      },
      [&](const test::TScreenImage& I) { return I.Pixel(200, 100) == clYellow; });
  EXPECT_EQ(Picture(Shot), clYellow);
  EXPECT_EQ(Video.Loans, 3);
  EXPECT_TRUE(Video.Lent());
}

// A source that renders through the window's GL video output, as the
// engine's GL renderer does: the picture's top half one colour, the rest
// another, drawn with GL into the output's framebuffer.
class TGlVideo : public IVideoSource {
 public:
  explicit TGlVideo(IGlVideoOutput& Output) : FOutput(Output) {}
  void SetOutputSize(int Width, int Height) override {
    FWidth = Width;
    FHeight = Height;
  }
  bool HasFrame() const override { return FRendered; }
  const std::uint8_t* FramePixels() override { return nullptr; }
  int FrameWidth() const override { return FWidth; }
  int FrameHeight() const override { return FHeight; }
  int FrameStride() const override { return FWidth * 4; }
  std::uint64_t FrameSerial() const override { return FSerial; }
  const IGlVideoOutput* GlOutput() const override { return &FOutput; }

  // Renders a picture; false when the output gave no framebuffer. Reads the
  // picture back into Pixels when asked.
  bool Render(TColor Top, TColor Bottom, std::vector<std::uint8_t>* Pixels = nullptr) {
    using TClearColor = void (*)(float, float, float, float);
    using TClear = void (*)(unsigned);
    using TBindFramebuffer = void (*)(unsigned, unsigned);
    using TScissor = void (*)(int, int, int, int);
    using TCap = void (*)(unsigned);
    const auto Gl = [this](const char* Name) { return FOutput.ProcAddress(Name); };
    const auto ClearColor = reinterpret_cast<TClearColor>(Gl("glClearColor"));
    const auto Clear = reinterpret_cast<TClear>(Gl("glClear"));
    const auto Bind = reinterpret_cast<TBindFramebuffer>(Gl("glBindFramebuffer"));
    const auto Scissor = reinterpret_cast<TScissor>(Gl("glScissor"));
    const auto Enable = reinterpret_cast<TCap>(Gl("glEnable"));
    const auto Disable = reinterpret_cast<TCap>(Gl("glDisable"));
    if (!FOutput.MakeCurrent()) return false;
    const int Framebuffer = FOutput.PictureFramebuffer(FWidth, FHeight);
    if (Framebuffer >= 0) {
      constexpr unsigned ColourBuffer = 0x4000, Target = 0x8D40, ScissorTest = 0x0C11;
      Bind(Target, unsigned(Framebuffer));
      const auto Paint = [&](TColor C) { ClearColor(RedOf(C) / 255.f, GreenOf(C) / 255.f, BlueOf(C) / 255.f, 1); };
      Paint(Bottom);
      Clear(ColourBuffer);
      // The framebuffer's first rows are the picture's top.
      Enable(ScissorTest);
      Scissor(0, 0, FWidth, FHeight / 2);
      Paint(Top);
      Clear(ColourBuffer);
      Disable(ScissorTest);
      Bind(Target, 0);
      if (Pixels) {
        Pixels->assign(std::size_t(FWidth) * FHeight * 4, 0);
        FOutput.ReadPicture(Pixels->data(), FWidth * 4, FWidth, FHeight);
      }
      FRendered = true;
      ++FSerial;
    }
    FOutput.DoneCurrent();
    return Framebuffer >= 0;
  }

 private:
  IGlVideoOutput& FOutput;
  int FWidth = 0, FHeight = 0;
  bool FRendered = false;
  std::uint64_t FSerial = 0;
};

// On the GL path a picture rendered through the window's GL video output
// shows in its place, upright, under what is drawn over it (the bar), and
// reads back top first; a new size shows the new picture.
TEST(SdlGlOutputTest, APictureRenderedThroughTheOutputShowsUprightInItsPlace) {
  SKIP_UNLESS_GL_PATH_TESTABLE();
  TLiveDisplay S(640, 480, TVideoOutputChoice::Gl);
  S.OpenWindow();
  IGlVideoOutput* Output = S.Platform->GlVideoOutput();
  ASSERT_NE(Output, nullptr);
  const TRect All = TRect::FromBounds(0, 0, 640, 480);
  const TRect Panel = TRect::FromBounds(64, 40, 512, 384);
  const TRect Bar = TRect::FromBounds(64, 406, 512, 18);
  TGlVideo Video(*Output);
  Video.SetOutputSize(Panel.Width(), Panel.Height());
  std::vector<std::uint8_t> Read;
  ASSERT_TRUE(Video.Render(clBlue, clRed, &Read));
  EXPECT_EQ(Rgb(Read[2], Read[1], Read[0]), clBlue) << "the first row read back is not the picture's top";
  const auto Draw = [&](ICanvas& C) {
    C.FillRect(All, clBlack, All);
    C.DrawVideo(Video, Panel, All);
    C.FillRect(Bar, clGray, All);
  };
  test::TScreenImage Shot = S.DrawUntilShown(
      Draw, [&](const test::TScreenImage& I) { return I.Width == 640 && I.Pixel(300, 100) == clBlue; });
  ASSERT_EQ(Shot.Width, 640);
  EXPECT_EQ(Shot.Pixel(Panel.Left, Panel.Top), clBlue);
  EXPECT_EQ(Shot.Pixel(Panel.Right - 1, Panel.Top + Panel.Height() / 2 - 1), clBlue);
  EXPECT_EQ(Shot.Pixel(Panel.Left, Panel.Top + Panel.Height() / 2), clRed);
  EXPECT_EQ(Shot.Pixel(Panel.Right - 1, Bar.Top - 1), clRed);
  EXPECT_EQ(Shot.Pixel(300, Bar.Top), clGray);
  EXPECT_EQ(Shot.Pixel(Panel.Right - 1, Panel.Bottom - 1), clGray);
  EXPECT_EQ(Shot.Pixel(Panel.Left - 1, Panel.Top), clBlack);
  EXPECT_EQ(Shot.Pixel(Panel.Right, Panel.Top), clBlack);
  EXPECT_EQ(Shot.Pixel(300, Panel.Top - 1), clBlack);
  EXPECT_EQ(Shot.Pixel(300, Panel.Bottom), clBlack);

  // A smaller panel: a new framebuffer of its size.
  const TRect Small = TRect::FromBounds(100, 100, 200, 100);
  Video.SetOutputSize(Small.Width(), Small.Height());
  ASSERT_TRUE(Video.Render(clGreen, clYellow));
  Shot = S.DrawUntilShown(
      [&](ICanvas& C) {
        C.FillRect(All, clBlack, All);
        C.DrawVideo(Video, Small, All);
      },
      [&](const test::TScreenImage& I) { return I.Width == 640 && I.Pixel(150, 120) == clGreen; });
  EXPECT_EQ(Shot.Pixel(150, 120), clGreen);
  EXPECT_EQ(Shot.Pixel(150, 180), clYellow);
  EXPECT_EQ(Shot.Pixel(300, 100), clBlack);
}

// Auto takes the GL path only on a hardware renderer: here, Mesa's llvmpipe,
// the software path.
TEST(SdlGlOutputTest, AutoTakesTheSoftwarePathOnASoftwareRenderer) {
  TLiveDisplay S(640, 480, TVideoOutputChoice::Auto);
  S.OpenWindow();
  EXPECT_EQ(S.Platform->GlVideoOutput(), nullptr);
}

// Renderer strings as drivers report them: Mesa's software renderers and
// their kin are software, hardware ones are not, AMD's with "LLVM" in it
// included.
TEST(SdlGlOutputTest, SoftwareRenderersAreToldFromHardwareOnes) {
  const std::pair<const char*, bool> Cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa X11 swrast", true},
      {"zink (Vulkan 1.3 (Lavapipe))", true},
      {"Google SwiftShader", true},
      {"D3D12 (Microsoft Basic Render Driver)", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"NVIDIA GeForce GTX 1050/PCIe/SSE2", false},
      {"V3D 4.2", false},
      {"virgl (Intel(R) UHD Graphics 620)", false},
  };
  for (const auto& [Renderer, Software] : Cases)
    EXPECT_EQ(TSdlGlOutput::IsSoftwareRenderer(Renderer), Software) << Renderer;
}

struct TClickCase {
  int XButton;
  TMouseButton Button;
  int X;
  int Y;
};

// Real pointer input comes out as the framework's events, in client pixels.
TEST(SdlPlatformTest, PointerInputBecomesMouseEvents) {
  TLiveDisplay S(1024, 768);
  S.OpenWindow();
  TInputEvent E;

  ASSERT_EQ(S.Input.MouseMove(100, 200), 0);
  ASSERT_TRUE(S.WaitFor([](const TInputEvent& M) { return M.Kind == TInputKind::MouseMove && M.X == 100; }, E));
  EXPECT_EQ(E.Y, 200);

  const TClickCase Clicks[] = {
      {1, TMouseButton::mbLeft, 150, 220}, {3, TMouseButton::mbRight, 400, 300}, {2, TMouseButton::mbMiddle, 700, 50}};
  for (const TClickCase& C : Clicks) {
    SCOPED_TRACE("button " + std::to_string(C.XButton));
    ASSERT_EQ(S.Input.MouseMove(C.X, C.Y), 0);
    ASSERT_EQ(S.Input.Click(C.XButton), 0);
    ASSERT_TRUE(S.WaitForKind(TInputKind::MouseDown, E));
    EXPECT_EQ(E.Button, C.Button);
    EXPECT_EQ(E.X, C.X);
    EXPECT_EQ(E.Y, C.Y);
    EXPECT_FALSE(E.DoubleClick);
    ASSERT_TRUE(S.WaitForKind(TInputKind::MouseUp, E));
    EXPECT_EQ(E.Button, C.Button);
    EXPECT_EQ(E.X, C.X);
  }

  // A double click: the second press says so.
  ASSERT_EQ(S.Input.MouseMove(900, 600), 0);
  ASSERT_EQ(S.Input.Click(1, 2), 0);
  ASSERT_TRUE(S.WaitForKind(TInputKind::MouseDown, E));
  EXPECT_FALSE(E.DoubleClick);
  ASSERT_TRUE(S.WaitForKind(TInputKind::MouseDown, E));
  EXPECT_TRUE(E.DoubleClick);
  EXPECT_EQ(E.X, 900);
  EXPECT_EQ(E.Y, 600);
}

struct TKeyCase {
  const char* Name;  // as xdotool spells it
  char Key;
  unsigned Modifiers;
};

TEST(SdlPlatformTest, KeysBecomeKeyPresses) {
  TLiveDisplay S(800, 600);
  S.OpenWindow();
  ASSERT_EQ(S.Input.MouseMove(400, 300), 0);
  const TKeyCase Keys[] = {{"Escape", 27, 0},   {"Return", 13, 0},
                           {"BackSpace", 8, 0}, {"Tab", 9, 0},
                           {"a", 'a', 0},       {"shift+a", 'A', TShiftState::ssShift},
                           {"space", ' ', 0},   {"ctrl+c", 3, TShiftState::ssCtrl}};
  for (const TKeyCase& K : Keys) {
    SCOPED_TRACE(K.Name);
    ASSERT_EQ(S.Input.Key(K.Name), 0);
    TInputEvent E;
    ASSERT_TRUE(S.WaitForKind(TInputKind::KeyPress, E));
    EXPECT_EQ(int(E.Key), int(K.Key));
    EXPECT_EQ(E.Modifiers, K.Modifiers);
  }
}

// Wake() from another thread ends a wait that has no deadline at once; a
// burst of wakes is one event, and the next wake after it is another.
TEST(SdlPlatformTest, WakeEndsAWaitAndBurstsCoalesce) {
  TLiveDisplay S(640, 480);
  S.OpenWindow();
  S.Drain();

  std::atomic<bool> Woken{false};
  std::thread Waker([&] {
    std::this_thread::sleep_for(50ms);
    S.Platform->Wake();
    // Should the wake be lost, real input ends the wait instead of a hang.
    for (int I = 0; I < 300 && !Woken; ++I) std::this_thread::sleep_for(10ms);
    if (!Woken) S.Input.Key("Escape");
  });
  const std::int64_t Start = S.Now();
  TInputEvent E;
  bool Got = false;
  do {
    Got = S.Platform->WaitEvent(-1, E);
  } while (!Got || (E.Kind != TInputKind::Wake && E.Kind != TInputKind::KeyPress));
  Woken = true;
  Waker.join();
  EXPECT_EQ(E.Kind, TInputKind::Wake);
  EXPECT_GE(S.Now() - Start, 45);
  EXPECT_LT(S.Now() - Start, 500);

  std::thread Burst([&] {
    for (int I = 0; I < 100; ++I) S.Platform->Wake();
  });
  Burst.join();
  ASSERT_TRUE(S.WaitForKind(TInputKind::Wake, E, 1s));
  EXPECT_FALSE(S.WaitForKind(TInputKind::Wake, E, 150ms)) << "a burst left more than one wake";
  S.Platform->Wake();
  EXPECT_TRUE(S.WaitForKind(TInputKind::Wake, E, 1s));
}

// A quiet wait with a deadline returns at the deadline, blocked in between
// (a polling wait would switch threads about once a millisecond).
TEST(SdlPlatformTest, WaitWithoutEventsReturnsAtTheDeadline) {
  TLiveDisplay S(640, 480);
  S.OpenWindow();
  S.Drain();
  for (int Attempt = 0; Attempt < 10; ++Attempt) {
    const long SwitchesBefore = VoluntarySwitchesOfThisThread();
    const std::int64_t Start = S.Now();
    TInputEvent E;
    if (S.Platform->WaitEvent(Start + 100, E)) continue;  // a late event of the window's mapping
    const std::int64_t Elapsed = S.Now() - Start;
    const long Switches = VoluntarySwitchesOfThisThread() - SwitchesBefore;
    EXPECT_GE(Elapsed, 100);
    EXPECT_LT(Elapsed, 250);
    EXPECT_LT(Switches, 10);
    return;
  }
  FAIL() << "events kept coming";
}

struct TBoxCase {
  TMessageKind Kind;
  const char* Key;  // a key name, or "click" for a click on OK
};
void PrintTo(const TBoxCase& C, std::ostream* Os) {
  *Os << (C.Kind == TMessageKind::Error ? "Error" : "Information") << C.Key;
}

class SdlMessageBoxTest : public testing::TestWithParam<TBoxCase> {};

// The framework's box in the platform's box window is modal: the test thread
// blocks in it while another thread finds it, over the program's window,
// and answers it with a key (unfocused by the test: the box takes the
// keyboard) or a click on OK. It lies centred on the screen, and gives the
// keyboard back to the program's window when it goes.
TEST_P(SdlMessageBoxTest, BoxIsCentredAndAnsweredByItsKeyOrAClickOnOk) {
  TLiveDisplay S(1024, 768);
  const std::string MainTitle = "Corvelle test window";
  S.OpenWindow(MainTitle);
  const std::string Title = "Corvelle box " + std::to_string(int(GetParam().Kind));
  TMessageForm Box(GetParam().Kind, Title, "The box of a test.");
  const TRect Ok = Box.OkButton()->BoundsRect();
  const bool Click = std::string(GetParam().Key) == "click";
  std::atomic<bool> Returned{false};
  std::string Found, Geometry;
  bool Answered = false;
  std::thread Answer([&] {
    const auto Deadline = std::chrono::steady_clock::now() + 10s;
    while (Found.empty() && !Returned && std::chrono::steady_clock::now() < Deadline)
      Found = S.Input.WaitForWindow(Title, 100ms);
    if (Found.empty()) {
      // Never leave the test blocked in a box that cannot be found.
      for (const test::TXdotool::TWindow& W : S.Input.Windows())
        if (!Returned && !W.Name.empty() && W.Name != MainTitle) S.Input.Run({"windowkill", W.Id});
      return;
    }
    S.Input.Run({"getwindowgeometry", Found}, &Geometry);
    if (Click) {
      S.Input.Run({"mousemove", "--window", Found, std::to_string(Ok.Left + Ok.Width() / 2),
                   std::to_string(Ok.Top + Ok.Height() / 2)});
      S.Input.Click(1);
    } else {
      S.Input.Key(GetParam().Key);
    }
    for (int I = 0; I < 250 && !Returned; ++I) std::this_thread::sleep_for(20ms);
    Answered = Returned;
    if (!Returned) S.Input.Run({"windowkill", Found});
  });
  const auto Start = std::chrono::steady_clock::now();
  Box.ShowModal(*S.Platform);
  Returned = true;
  Answer.join();
  ASSERT_FALSE(Found.empty()) << "no box appeared";
  EXPECT_TRUE(Answered) << "the box was not answered";
  EXPECT_TRUE(Box.Answered());
  EXPECT_LT(std::chrono::steady_clock::now() - Start, 10s);

  // "Position: 412,334 (screen: 0)" and "Geometry: 200x100"
  int X = -1, Y = -1, W = 0, H = 0;
  const std::size_t At = Geometry.find("Position:"), Size = Geometry.find("Geometry:");
  ASSERT_TRUE(At != std::string::npos && Size != std::string::npos) << Geometry;
  ASSERT_EQ(std::sscanf(Geometry.c_str() + At, "Position: %d,%d", &X, &Y), 2) << Geometry;
  ASSERT_EQ(std::sscanf(Geometry.c_str() + Size, "Geometry: %dx%d", &W, &H), 2) << Geometry;
  EXPECT_EQ(W, Box.Width());
  EXPECT_EQ(H, Box.Height());
  EXPECT_NEAR(X + W / 2, S.Width() / 2, 1) << Geometry;
  EXPECT_NEAR(Y + H / 2, S.Height() / 2, 1) << Geometry;

  // The keyboard is back with the program's window.
  S.Drain();
  S.Input.Key("k");
  TInputEvent Key;
  ASSERT_TRUE(S.WaitForKind(TInputKind::KeyPress, Key)) << "the window gets no key after the box";
  EXPECT_EQ(Key.Key, 'k');
  EXPECT_FALSE(Key.Box);
}

INSTANTIATE_TEST_SUITE_P(Boxes, SdlMessageBoxTest,
                         testing::Values(TBoxCase{TMessageKind::Information, "Return"},
                                         TBoxCase{TMessageKind::Error, "Escape"},
                                         TBoxCase{TMessageKind::Information, "click"}));

}  // namespace
}  // namespace ui
