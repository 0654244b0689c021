// SPDX-License-Identifier: GPL-2.0-or-later
// The play/pause and exit buttons, the highlight under the pointer, and
// pointer activity bringing the bar back.
#include <gtest/gtest.h>

#include "support/Harness.h"

using namespace test;
using ui::TMouseButton;

namespace {

// Presses and releases at the same point, then runs Process so the queued events are handled.
// Double marks only the down event as a double click.
void Press(TPlayerHarness& H, int X, int Y, TMouseButton Button = TMouseButton::mbLeft, bool Double = false) {
  H.Platform.MouseDown(Button, X, Y, Double);
  H.Platform.MouseUp(Button, X, Y);
  H.Process();
}

}  // namespace

// Each case sets the engine's mode and says whether the position sits at the end. Mode 4 is none
// of the three named modes, so it expects no engine call and leaves PlayState at psSeeking.
TEST(Buttons, APressOnPlayPauseActsByTheModeAndTheEnd) {
  struct TCase {
    const char* Name;
    int Mode;
    bool AtEnd;
    std::vector<std::string> Log;
    TPlayState After;
  } Cases[] = {
      {"playing", media::mpPlaying, false, {"Pause"}, psPaused},
      {"paused", media::mpPaused, false, {"Play"}, psPlaying},
      {"paused at the end", media::mpPaused, true, {"Seek 0", "Play"}, psPlaying},
      {"stopped", media::mpStopped, false, {"Play"}, psPlaying},
      {"stopped at the end", media::mpStopped, true, {"Seek 0", "Play"}, psPlaying},
      {"another mode", 4, false, {}, psSeeking},
  };
  // Every case runs for the left, right and middle buttons, so a press on play/pause acts the same
  // whatever the button.
  for (TMouseButton Button : {TMouseButton::mbLeft, TMouseButton::mbRight, TMouseButton::mbMiddle}) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(C.Name) + " button " + std::to_string(int(Button)));
      TPlayerHarness H;
      H.Media.Length = 600000;
      H.Start();
      // Starting from psSeeking lets the "another mode" case show that the state is left alone.
      // The psPaused resume state is checked again after the press.
      H.State().PlayState() = psSeeking;
      H.State().ResumeState() = psPaused;
      // At the end the position equals the length (600000), so play logs "Seek 0" before "Play".
      // Otherwise the position is 1234 and play logs "Play" alone.
      H.Media.Current->Force(C.Mode, C.AtEnd ? 600000 : 1234);
      H.Media.Log.clear();
      const ui::TDateTime Activity = H.State().LastActivity();
      // Moving the clock 10 ms means LastActivity would differ from Activity if the press counted
      // as activity.
      H.Platform.ManualClock().Advance(10);
      Press(H, 14, 759, Button);
      EXPECT_EQ(H.Media.Log, C.Log);
      EXPECT_EQ(H.State().PlayState(), C.After);
      EXPECT_EQ(H.State().ResumeState(), psPaused);   // not touched by a press
      EXPECT_EQ(H.State().LastActivity(), Activity);  // a press is no activity
    }
  }
}

// The second press carries the double-click flag and still counts as a press of its own. The log
// therefore shows Pause and then Play.
TEST(Buttons, ADoubleClickOnPlayPausePausesAndPlaysAgain) {
  TPlayerHarness H;
  H.Start();
  H.Media.Log.clear();
  Press(H, 14, 759);
  Press(H, 14, 759, TMouseButton::mbLeft, true);
  EXPECT_EQ(H.Media.Log, (std::vector<std::string>{"Pause", "Play"}));
  EXPECT_EQ(H.State().PlayState(), psPlaying);
}

TEST(Buttons, ExitEndsTheProgramWithAnyButton) {
  for (TMouseButton Button : {TMouseButton::mbLeft, TMouseButton::mbRight}) {
    TPlayerHarness H;
    H.Start();
    // 1024 - 18 = 1006 is 10 pixels into the exit image, which starts at 996.
    Press(H, 1024 - 18, 759, Button);
    EXPECT_TRUE(H.App().Terminated());
  }
}

TEST(Buttons, TheButtonUnderThePointerLightsUpUntilANonButtonControlSeesThePointer) {
  TPlayerHarness H;
  TfrmMain& F = H.Start();
  const TBarPoints B{1024, 768};
  // Gives the topmost control at X on the bar's row, which shows which image is stacked over a
  // button's place.
  auto PlaceTop = [&](int X) { return F.ControlAtPos({X, B.Y()}); };
  auto MoveTo = [&](int X, int Y) {
    H.Platform.MouseMove(X, Y);
    H.Process();
  };
  MoveTo(B.PlayX(), B.Y());
  EXPECT_EQ(PlaceTop(B.PlayX()), F.imgPause_Prelight);
  MoveTo(B.ExitX(), B.Y());
  EXPECT_EQ(PlaceTop(B.ExitX()), F.imgExit_Prelight);
  // Lighting exit does not put the play place back to normal, so the pause highlight stays.
  EXPECT_EQ(PlaceTop(B.PlayX()), F.imgPause_Prelight);  // the play place is not restored by another button
  // The track is not one of the controls that restore the buttons.
  MoveTo(B.TrackX(200), B.Y());
  EXPECT_EQ(PlaceTop(B.ExitX()), F.imgExit_Prelight);
  // Each pass first lights exit, then moves onto the bar background or the readout. The test
  // expects both buttons back to their normal images.
  for (int X : {1, B.ReadoutX()}) {  // the bar background, the readout
    MoveTo(B.ExitX(), B.Y());
    MoveTo(X, B.Y());
    EXPECT_EQ(PlaceTop(B.ExitX()), F.imgExit_Normal) << X;
    EXPECT_EQ(PlaceTop(B.PlayX()), F.imgPause_Normal) << X;
  }
  MoveTo(B.ExitX(), B.Y());
  // The video panel also puts the buttons back to normal.
  MoveTo(500, 300);  // the video
  EXPECT_EQ(PlaceTop(B.ExitX()), F.imgExit_Normal);
}

TEST(Buttons, PausingShowsThePlayImageAtOnceAndTheNextMovementLightsItAsPlay) {
  TPlayerHarness H;
  TfrmMain& F = H.Start();
  H.Platform.MouseMove(14, 759);
  H.Platform.MouseDown(TMouseButton::mbLeft, 14, 759);
  H.Process();
  // The press alone switches to the play image, even though the pointer still lies over it.
  EXPECT_EQ(F.ControlAtPos({14, 759}), F.imgPlay_Normal);
  H.Platform.MouseUp(TMouseButton::mbLeft, 14, 759);
  H.Platform.MouseMove(15, 759);
  H.Process();
  // The next movement lights the play image, not the pause image.
  EXPECT_EQ(F.ControlAtPos({14, 759}), F.imgPlay_Prelight);
}

// At 1024x768 the bar auto-hides. At 1280x1024 it does not, so the hidden bar stays hidden there.
TEST(Buttons, OnlyRealMovementIsActivityAndBringsAHiddenBarBack) {
  struct TCase {
    ui::TSize Screen;
    bool AutoHide;
  } Cases[] = {{{1024, 768}, true}, {{1280, 1024}, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Screen.Width);
    TPlayerHarness H(C.Screen);
    TfrmMain& F = H.Start();
    H.Platform.MouseMove(300, 200);
    H.Process();
    const ui::TDateTime First = H.State().LastActivity();
    EXPECT_EQ(H.State().LastMouseX(), 300);
    EXPECT_EQ(H.State().LastMouseY(), 200);
    F.pnlControls->Hide();
    H.Platform.ManualClock().Advance(50);
    // The same point as LastMouseX/LastMouseY is not movement: LastActivity keeps its value and
    // the bar stays hidden.
    H.Platform.MouseMove(300, 200);  // an event at the recorded point: nothing
    H.Process();
    EXPECT_EQ(H.State().LastActivity(), First);
    EXPECT_FALSE(F.pnlControls->Visible());
    H.Platform.MouseMove(301, 200);
    H.Process();
    // After the 50 ms advance, a move of one pixel sets LastActivity to the current time.
    EXPECT_EQ(H.State().LastActivity(), ui::Now());
    EXPECT_EQ(F.pnlControls->Visible(), C.AutoHide);
  }
}

TEST(Buttons, TheBarAndThePointerHideTogetherAndComeBackOnlyWithRealMovement) {
  TPlayerHarness H({1024, 768});
  TfrmMain& F = H.Start();
  // The pointer rests on the track; the bar vanishes under it.
  H.Platform.MouseMove(500, 759);
  // The bar and the pointer are both gone 3200 ms after the pointer comes to rest.
  H.Advance(3200);
  EXPECT_FALSE(F.pnlControls->Visible());
  EXPECT_FALSE(H.Platform.CursorVisible());
  // The pointer now lies over the video where the bar was, yet 5000 ms more without a move leave
  // the bar hidden.
  H.Advance(5000);  // no movement is made up for the pointer now over the video
  EXPECT_FALSE(F.pnlControls->Visible());
  H.Platform.MouseMove(501, 759);
  H.Process();
  EXPECT_TRUE(F.pnlControls->Visible());
  EXPECT_TRUE(H.Platform.CursorVisible());
}

// At 1280x1024 AutoHide is off, so 10 s without movement hides neither the bar nor the pointer.
TEST(Buttons, WhereTheBarNeverHidesThePointerNeverHides) {
  TPlayerHarness H({1280, 1024});
  TfrmMain& F = H.Start();
  H.Advance(10000);
  EXPECT_TRUE(F.pnlControls->Visible());
  EXPECT_TRUE(H.Platform.CursorVisible());
}
