// SPDX-License-Identifier: GPL-2.0-or-later
// Seeking with the track and the thumb, and the time readout.
#include <gtest/gtest.h>

#include "support/BarPlaces.h"
#include "support/Harness.h"

using namespace test;
using ui::TMouseButton;

// A seek is 600000 * X / 878, in integer division. X = 439 gives 300000, and X below 0 clamps to
// 0. Past the track's end (X = 900) the table expects 599999 and a readout of 09:59, while the
// thumb stops at Track + 878.
TEST(Slider, ADragSeeksInProportionClampedToTheTrack) {
  struct TCase {
    int X;  // from the track's left edge
    std::string Seek;
    int ThumbLeft;
    std::string Readout;
  } Cases[] = {
      {-5, "SeekFast 0", Track, "00:00 / 10:00"},
      {0, "SeekFast 0", Track, "00:00 / 10:00"},
      {439, "SeekFast 300000", Track + 439, "05:00 / 10:00"},
      {878, "SeekFast 600000", Track + 878, "10:00 / 10:00"},
      {900, "SeekFast 599999", Track + 878, "09:59 / 10:00"},
      {1, "SeekFast 683", Track + 1, "00:00 / 10:00"},  // 600000 / 878 = 683.37: truncated
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.X);
    TPlayerHarness H;
    H.Media.Length = 600000;
    TfrmMain& F = H.Start();
    ASSERT_EQ(H.State().SliderRange(), 878);
    // The press at Track + 200 is away from the thumb, which starts at Track. It begins the drag,
    // and the log is cleared after it so only the movement's seek remains.
    H.Platform.MouseDown(TMouseButton::mbLeft, Track + 200, BarY);  // grab the track, away from the thumb
    H.Process();
    H.Media.Log.clear();
    // The pointer is 40 rows below the bar and still seeks, because the drag keeps the pointer
    // captured.
    H.Platform.MouseMove(Track + C.X, BarY + 40);  // captured: the pointer may leave the bar
    H.Process();
    EXPECT_EQ(H.Media.Log, std::vector<std::string>{C.Seek});
    EXPECT_EQ(F.imgSlider->Left(), C.ThumbLeft);
    EXPECT_EQ(F.lblTrackLength->Caption(), C.Readout);
  }
}

// The thumb sits at Track + Position * 878 / Length, rounded half to even. 65000 * 878 / 600000 =
// 95.1 gives 95. With a length of 1756, positions 1 and 3 give 0.5 and 1.5, which round to 0 and
// 2. A length of 0 leaves the thumb at Track.
TEST(Slider, TheThumbFollowsThePositionRoundedToEven) {
  struct TCase {
    std::int32_t Length, Position;
    int ThumbLeft;
  } Cases[] = {
      {600000, 300000, Track + 439}, {600000, 65000, Track + 95},  // 95.1
      {1756, 1, Track + 0},                                        // exactly 0.5: ties go to even
      {1756, 3, Track + 2},                                        // exactly 1.5
      {600000, 600000, Track + 878}, {0, 0, Track},                // nothing to divide
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Position);
    TPlayerHarness H;
    H.Media.Length = C.Length;
    TfrmMain& F = H.Start();
    H.Media.Current->Force(media::mpPaused, C.Position);
    // The thumb is refreshed directly from the forced position, with no tick.
    H.State().UpdateTrackPosition();
    EXPECT_EQ(F.imgSlider->Left(), C.ThumbLeft);
  }
}

// Pressing the track always gives psSeeking and stamps LastSeekMove. From psPaused or psPlaying
// the resume state becomes that state. From psSeeking it keeps its earlier value. From psEnded the
// case's psPaused stays psPaused.
TEST(Slider, SeekMovementsChangeTheStateAsTheyBegin) {
  struct TCase {
    TPlayState Before, ResumeBefore;
    TPlayState ResumeAfter;
  } Cases[] = {
      {psPaused, psPlaying, psPaused}, {psPlaying, psPaused, psPlaying}, {psSeeking, psPlaying, psPlaying},
      {psSeeking, psPaused, psPaused}, {psEnded, psPaused, psPaused},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(int(C.Before));
    TPlayerHarness H;
    TfrmMain& F = H.Start();
    H.State().PlayState() = C.Before;
    H.State().ResumeState() = C.ResumeBefore;
    // The play place's top control is taken before the press, to show that seeking does not
    // restack the buttons.
    ui::TControl* PlayPlaceTop = F.ControlAtPos({14, BarY});
    H.Platform.ManualClock().Advance(30);
    H.Platform.MouseDown(TMouseButton::mbLeft, Track + 300, BarY);
    H.Process();
    EXPECT_EQ(H.State().PlayState(), psSeeking);
    EXPECT_EQ(H.State().ResumeState(), C.ResumeAfter);
    EXPECT_EQ(H.State().LastSeekMove(), ui::Now());
    EXPECT_EQ(F.ControlAtPos({14, BarY}), PlayPlaceTop);  // the buttons are not restacked
  }
}

// The first click puts the thumb at Track + 439. Pressing 4 pixels inside the thumb causes no
// seek, no activity and no state change. Moving one pixel then puts the thumb's left edge at Track
// + 444, and the seek is 600000 * 444 / 878, which is 303416.
TEST(Slider, DraggingTheThumbPutsItsLeftEdgeUnderThePointer) {
  TPlayerHarness H;
  H.Media.Length = 600000;
  TfrmMain& F = H.Start();
  H.Platform.MouseDown(TMouseButton::mbLeft, Track + 439, BarY);
  H.Platform.MouseUp(TMouseButton::mbLeft, Track + 439, BarY);
  H.Process();
  ASSERT_EQ(F.imgSlider->Left(), Track + 439);
  H.Media.Log.clear();
  const ui::TDateTime Activity = H.State().LastActivity();
  const TPlayState State = H.State().PlayState();
  H.Platform.ManualClock().Advance(40);
  // A press on the thumb, 4 pixels from its left edge, without movement.
  H.Platform.MouseDown(TMouseButton::mbLeft, Track + 443, BarY);
  H.Process();
  EXPECT_TRUE(H.Media.Log.empty());
  EXPECT_EQ(H.State().LastActivity(), Activity);
  EXPECT_EQ(H.State().PlayState(), State);
  H.Platform.MouseMove(Track + 444, BarY);
  H.Process();
  EXPECT_EQ(F.imgSlider->Left(), Track + 444);  // moved 5 pixels for 1
  EXPECT_EQ(H.Media.Log, std::vector<std::string>{"SeekFast " + std::to_string(600000LL * 444 / 878)});
}

// Moving without buttons only stamps LastActivity. A right press without the left button neither
// seeks nor moves the thumb.
TEST(Slider, WithoutTheLeftButtonTheTrackOnlyNotesActivity) {
  TPlayerHarness H;
  TfrmMain& F = H.Start();
  H.Media.Log.clear();
  H.Platform.ManualClock().Advance(25);
  H.Platform.MouseMove(Track + 300, BarY);
  H.Process();
  EXPECT_EQ(H.State().LastActivity(), ui::Now());
  H.Platform.ManualClock().Advance(25);
  H.Platform.MouseDown(TMouseButton::mbRight, Track + 310, BarY);  // right press, left not held
  H.Process();
  EXPECT_TRUE(H.Media.Log.empty());
  EXPECT_EQ(H.State().PlayState(), psPlaying);
  EXPECT_EQ(F.imgSlider->Left(), Track);
  // With the left button held, a right press seeks like a movement.
  H.Platform.MouseUp(TMouseButton::mbRight, Track + 310, BarY);
  H.Platform.MouseDown(TMouseButton::mbLeft, Track + 320, BarY);
  H.Process();
  H.Platform.MouseDown(TMouseButton::mbRight, Track + 330, BarY);
  H.Process();
  // Two seeks are logged: one for the left press at Track + 320 and one for the right press at
  // Track + 330, made while the left button is held.
  EXPECT_EQ(H.Media.Log.size(), 2u);
  EXPECT_EQ(F.imgSlider->Left(), Track + 330);
}

TEST(Slider, AMovementOvertakenWhileEventsAreProcessedDropsItsStaleSeek) {
  TPlayerHarness H;
  H.Media.Length = 600000;
  TfrmMain& F = H.Start();
  H.Media.Log.clear();
  // All three arrive before the first is handled: the second and third run
  // inside the first's processing of pending events.
  H.Platform.MouseDown(TMouseButton::mbLeft, Track + 100, BarY);
  H.Platform.MouseMove(Track + 200, BarY);
  H.Platform.MouseMove(Track + 439, BarY);
  H.Process();
  EXPECT_EQ(H.Media.Log, std::vector<std::string>{"SeekFast 300000"});
  EXPECT_EQ(H.Media.Current->Position(), 300000);
  EXPECT_EQ(F.lblTrackLength->Caption(), "05:00 / 10:00");
  EXPECT_EQ(F.imgSlider->Left(), Track + 439);
}

TEST(Slider, TheReadoutShowsWholeMinutes) {
  // The arguments are minutes and seconds for position and length. Minutes do not wrap at 60.
  EXPECT_EQ(TimeText(3, 7, 12, 45), "03:07 / 12:45");
  EXPECT_EQ(TimeText(61, 5, 75, 5), "61:05 / 75:05");
  EXPECT_EQ(TimeText(0, 0, 0, 0), "00:00 / 00:00");
  TPlayerHarness H;
  H.Media.Length = 75 * 60000 + 5000;
  TfrmMain& F = H.Start();
  // At 61:05.4 the readout shows 61:05, so partial seconds are dropped.
  H.Media.Current->Force(media::mpPlaying, 61 * 60000 + 5400);
  // Advancing 100 ms lets a tick refresh the readout from the forced position.
  H.Advance(100);
  EXPECT_EQ(F.lblTrackLength->Caption(), "61:05 / 75:05");
}
