// SPDX-License-Identifier: GPL-2.0-or-later
// The framework's mechanics on the headless window system: stacking and hit
// testing, pointer capture, timers, and what message boxes leave behind.
#include <gtest/gtest.h>

#include "ui/Forms.h"
#include "ui/headless/HeadlessPlatform.h"

using namespace ui;

namespace {

// A window with a panel holding three images, the later ones above.
struct TScene {
  THeadlessPlatform Platform{{800, 600}};
  TApplication App{Platform, {}};
  TForm* Form;
  TPanel* Panel;
  TImage* Low;
  TImage* Middle;
  TImage* High;
  std::vector<std::string> Record;

  // The panel spans form x 100 to 400 and y 100 to 150; Low fills it, Middle and High both cover
  // panel x 10 to 30, and High, made last, is topmost, so form point (115, 110) reaches High as
  // 5,10.
  TScene() {
    Form = App.CreateForm<TForm>();
    Form->SetBounds(0, 0, 800, 600);
    Panel = new TPanel(Form);
    Panel->SetParent(Form);
    Panel->SetBounds(100, 100, 300, 50);
    Low = Image("low", 0, 0, 300, 50);
    Middle = Image("middle", 10, 0, 20, 50);
    High = Image("high", 10, 0, 20, 50);
    Form->HandleNeeded();
    Platform.ShowWindow();
  }

  TImage* Image(const std::string& Name, int L, int T, int W, int H) {
    TImage* I = new TImage(Form);
    I->Name = Name;
    I->SetParent(Panel);
    I->SetBounds(L, T, W, H);
    // Coordinates are relative to the image; " L" marks a held left button, which the capture test
    // relies on.
    I->OnMouseMove = [this](TObject* S, TShiftState Shift, int X, int Y) {
      Record.push_back("move " + static_cast<TImage*>(S)->Name + " " + std::to_string(X) + "," + std::to_string(Y) +
                       (Shift.Has(TShiftState::ssLeft) ? " L" : ""));
    };
    // " double" marks the double-click flag in Shift.
    I->OnMouseDown = [this](TObject* S, TMouseButton, TShiftState Shift, int X, int Y) {
      Record.push_back("down " + static_cast<TImage*>(S)->Name + " " + std::to_string(X) + "," + std::to_string(Y) +
                       (Shift.Has(TShiftState::ssDouble) ? " double" : ""));
    };
    return I;
  }
};

}  // namespace

TEST(Framework, OnlyTheTopmostVisibleControlAtAPointGetsItsEvents) {
  TScene S;
  S.Platform.MouseMove(115, 110);  // over all three
  // (150, 110) is panel x 50, beyond Middle and High, so only Low reports it, as "low 50,10".
  S.Platform.MouseMove(150, 110);  // over the lowest only
  S.App.ProcessMessages();
  // Middle now stacks above High and takes the next move; once hidden it no longer hides High,
  // since hidden controls are skipped in hit testing.
  S.Middle->BringToFront();
  S.Platform.MouseMove(115, 111);
  S.App.ProcessMessages();
  S.Middle->Hide();
  S.Platform.MouseMove(115, 112);
  // The true argument shows up as the double flag on the recorded press.
  S.Platform.MouseDown(TMouseButton::mbRight, 115, 112, true);
  S.App.ProcessMessages();
  EXPECT_EQ(S.Record, (std::vector<std::string>{"move high 5,10", "move low 50,10", "move middle 5,11",
                                                "move high 5,12", "down high 5,12 double"}));
}

TEST(Framework, ALeftPressCapturesThePointerUntilItsRelease) {
  TScene S;
  S.Platform.MouseDown(TMouseButton::mbLeft, 115, 110);
  // Captured by High: (50, 300) is recorded relative to High's origin at form (110, 100), giving
  // -60,200 with the left button still held.
  S.Platform.MouseMove(50, 300);                         // far outside, to the left and below
  S.Platform.MouseDown(TMouseButton::mbRight, 60, 300);  // still captured
  // Releasing the left button ends the capture, so the next move goes to whatever lies under the
  // pointer.
  S.Platform.MouseUp(TMouseButton::mbLeft, 60, 300);
  S.Platform.MouseMove(150, 110);                         // free again
  S.Platform.MouseDown(TMouseButton::mbRight, 115, 110);  // a right press does not capture
  S.Platform.MouseMove(150, 111);
  S.App.ProcessMessages();
  EXPECT_EQ(S.Record, (std::vector<std::string>{"down high 5,10", "move high -60,200 L", "down high -50,200",
                                                "move low 50,10", "down high 5,10", "move low 50,11"}));
}

TEST(Framework, TimersTickOnTheClockAndMayRunEventsFromInside) {
  THeadlessPlatform Platform;
  TApplication App(Platform, {});
  TTimer Timer(nullptr);
  Timer.SetInterval(100);
  std::vector<std::int64_t> Ticks;
  int Keys = 0;
  TForm* Form = App.CreateForm<TForm>();
  Form->KeyPreview = true;
  Form->OnKeyPress = [&](TObject*, char&) { ++Keys; };
  Timer.OnTimer = [&](TObject*) {
    Ticks.push_back(Platform.Clock().NowMs());
    App.ProcessMessages();  // runs the queued key, but not this timer again
  };
  const std::int64_t T0 = Platform.Clock().NowMs();
  // At T0 + 99 nothing is due; the key is queued before the step to T0 + 100 so that the tick
  // finds it waiting.
  Platform.ManualClock().Advance(99);
  App.ProcessMessages();
  Platform.KeyPress('a');
  Platform.ManualClock().Advance(1);
  App.ProcessMessages();
  Platform.ManualClock().Advance(250);  // late: one tick, not two
  App.ProcessMessages();
  Timer.SetEnabled(false);
  Platform.ManualClock().Advance(1000);
  App.ProcessMessages();
  EXPECT_EQ(Ticks, (std::vector<std::int64_t>{T0 + 100, T0 + 350}));
  EXPECT_EQ(Keys, 1);
  // Disabling leaves no timer pending, so the next deadline is -1 even after a further second.
  EXPECT_EQ(App.NextTimerDeadline(), -1);
}

TEST(Framework, EveryMessageBoxAlsoGoesToStandardErrorAsOneLine) {
  THeadlessPlatform Platform;
  TApplication App(Platform, {});
  App.SetTitle("Corvelle Player");
  testing::internal::CaptureStderr();
  ShowInformation("First line.\n\nSecond line.");
  // The exception's message gains a full stop, both on standard error and in the recorded box.
  App.HandleException(std::runtime_error("No MCI device open"));
  const std::string Err = testing::internal::GetCapturedStderr();
  // The title loses its space in the prefix and the blank line collapses into one space, while
  // Platform.Messages keeps the text as given.
  EXPECT_EQ(Err, "CorvellePlayer: First line. Second line.\nCorvellePlayer: No MCI device open.\n");
  EXPECT_EQ(Platform.Messages,
            (std::vector<TMessageRecord>{{TMessageKind::Information, "Information", "First line.\n\nSecond line."},
                                         {TMessageKind::Error, "Corvelle Player", "No MCI device open."}}));
}
