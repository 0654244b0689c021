// SPDX-License-Identifier: GPL-2.0-or-later
// The framework's own message boxes on the headless window system: their
// layout, how they are answered, what they draw, and that the main window's
// events wait for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/BoxIcons.h"
#include "ui/Dialogs.h"
#include "ui/Text.h"
#include "ui/headless/HeadlessPlatform.h"

using namespace ui;

namespace {

const TFont Font{"Arial", -12, clBlack};

TInputEvent BoxEvent(TInputKind Kind, int X = 0, int Y = 0, char Key = 0) {
  TInputEvent E;
  E.Kind = Kind;
  E.Box = true;
  E.X = X;
  E.Y = Y;
  E.Key = Key;
  return E;
}

TPoint CentreOf(const TControl& C) {
  return {C.Left() + C.Width() / 2, C.Top() + C.Height() / 2};
}

}  // namespace

TEST(WrapText, BreaksAtLineBreaksBetweenWordsAndInsideOverlongWords) {
  EXPECT_EQ(WrapText(Font, "one line", 400), (std::vector<std::string>{"one line"}));
  EXPECT_EQ(WrapText(Font, "first\n\nthird", 400), (std::vector<std::string>{"first", "", "third"}));
  const int Narrow = MeasureText(Font, "alpha beta").Width;
  EXPECT_EQ(WrapText(Font, "alpha beta gamma", Narrow), (std::vector<std::string>{"alpha beta", "gamma"}));
  // A path with no space, as the "Unable to find" box may show: cut where it
  // must, every character kept, no line too wide.
  const std::string Path = "\"/" + std::string(300, 'd') + "/\u00e9t\u00e9.wmv\".";
  const std::vector<std::string> Lines = WrapText(Font, "Unable to find " + Path, 200);
  ASSERT_GT(Lines.size(), 3u);
  std::string Joined;
  for (const std::string& Line : Lines) {
    EXPECT_LE(MeasureText(Font, Line).Width, 200) << Line;
    EXPECT_FALSE(Line.empty());
    Joined += Line;
  }
  EXPECT_EQ(Joined, "Unable to find" + Path);
}

// The icon at the top left, the text beside it, the OK button centred below
// both; the box grows with its text and keeps to its width.
TEST(MessageForm, LaysOutIconTextAndButton) {
  TMessageForm Short(TMessageKind::Information, "Information", "Short.");
  EXPECT_EQ(Short.Icon()->Picture(), ui::InformationIcon());
  ASSERT_EQ(Short.Lines().size(), 1u);
  const TLabel& Line = *Short.Lines()[0];
  EXPECT_GT(Line.Left(), Short.Icon()->Left() + Short.Icon()->Width());
  EXPECT_NEAR(CentreOf(Line).Y, CentreOf(*Short.Icon()).Y, 1);
  const TButton& Ok = *Short.OkButton();
  EXPECT_EQ(Ok.Caption(), "OK");
  EXPECT_NEAR(CentreOf(Ok).X, Short.Width() / 2, 1);
  EXPECT_GT(Ok.Top(), Short.Icon()->Top() + Short.Icon()->Height());
  EXPECT_LT(Ok.Top() + Ok.Height(), Short.Height());

  const std::string Long(40, 'x');
  std::string Text;
  for (int I = 0; I < 12; ++I) Text += Long + " ";
  TMessageForm Tall(TMessageKind::Error, "Corvelle Player", Text, 300);
  EXPECT_EQ(Tall.Icon()->Picture(), ui::StopIcon());
  EXPECT_GT(Tall.Lines().size(), 3u);
  for (const TLabel* L : Tall.Lines()) EXPECT_LE(L->Left() + L->Width(), Tall.Width());
  EXPECT_GT(Tall.OkButton()->Top(), Tall.Lines().back()->Top() + Tall.Lines().back()->Height());
}

// Enter, Esc, Space, the close button and a click on OK answer the box; a
// click elsewhere, a press dragged off the button, another key or the
// right button do not.
TEST(MessageForm, AnsweredByEnterEscSpaceCloseAndAClickOnOk) {
  struct TCase {
    const char* Name;
    std::vector<TInputKind> Kinds;
    char Key;
    bool OnButton;
    bool DragOff;
    bool Answers;
  };
  const TCase Cases[] = {
      {"Enter", {TInputKind::KeyPress}, 13, false, false, true},
      {"Esc", {TInputKind::KeyPress}, 27, false, false, true},
      {"Space", {TInputKind::KeyPress}, ' ', false, false, true},
      {"a", {TInputKind::KeyPress}, 'a', false, false, false},
      {"Close", {TInputKind::Close}, 0, false, false, true},
      {"ClickOnOk", {TInputKind::MouseDown, TInputKind::MouseUp}, 0, true, false, true},
      {"ClickBesideOk", {TInputKind::MouseDown, TInputKind::MouseUp}, 0, false, false, false},
      {"PressDraggedOff", {TInputKind::MouseDown, TInputKind::MouseMove, TInputKind::MouseUp}, 0, true, true, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TMessageForm Box(TMessageKind::Information, "Information", "Text.");
    const TPoint On = CentreOf(*Box.OkButton());
    const TPoint Off{5, 5};
    bool Answered = false;
    for (TInputKind Kind : C.Kinds) {
      TPoint At = C.OnButton ? On : Off;
      if (C.DragOff && Kind != TInputKind::MouseDown) At = Off;
      Answered = Box.HandleInput(BoxEvent(Kind, At.X, At.Y, C.Key));
      if (Kind == TInputKind::MouseDown) {
        EXPECT_EQ(Box.OkButton()->Down(), C.OnButton);
      }
    }
    EXPECT_EQ(Answered, C.Answers);
    EXPECT_FALSE(Box.OkButton()->Down());
  }
}

namespace {

// The framework's boxes drawn in the headless box window: the test answers
// each with Enter once it has seen it.
struct TDrawnBoxes {
  THeadlessPlatform Platform{{1024, 768}};
  TApplication App{Platform, {}};
  std::vector<TFrame> Frames;
  std::vector<TWindowParams> Windows;

  TDrawnBoxes() {
    Platform.AnswerBoxes = false;
    Platform.OnIdle = [this](std::int64_t) {
      if (!Platform.BoxWindowShown()) return false;
      Frames.push_back(Platform.BoxFrame());
      Windows.push_back(Platform.BoxParams());
      Platform.Queue(BoxEvent(TInputKind::KeyPress, 0, 0, 13));
      return true;
    };
  }
};

// Whether Frame holds, around (X, Y), pixels whose strongest channel is
// Channel (0 red, 1 green, 2 blue) by a wide margin.
bool Tinted(const TFrame& Frame, int X, int Y, int Channel) {
  const TColor P = Frame.Pixel(X, Y);
  const int C[3] = {RedOf(P), GreenOf(P), BlueOf(P)};
  for (int I = 0; I < 3; ++I)
    if (I != Channel && C[Channel] < C[I] + 60) return false;
  return true;
}

}  // namespace

// ShowInformation and ShowErrorBox show the framework's box: centred on the
// screen, titled, the icon drawn (a blue disc, a red one) beside black text
// on the face colour, and the OK button. Each is recorded and each returns
// once answered.
TEST(DrawnBox, CentredTitledWithItsIconTextAndButton) {
  TDrawnBoxes S;
  S.App.SetTitle("Corvelle Player");
  ShowInformation("Unable to find \"x.wmv\".");
  ShowErrorBox("Corvelle Player", "No MCI device open.");
  ASSERT_EQ(S.Frames.size(), 2u);
  EXPECT_EQ(S.Platform.Messages.size(), 2u);
  EXPECT_FALSE(S.Platform.BoxWindowShown());
  const char* Titles[] = {"Information", "Corvelle Player"};
  const int IconChannel[] = {2, 0};
  for (int I = 0; I < 2; ++I) {
    SCOPED_TRACE(Titles[I]);
    const TWindowParams& W = S.Windows[I];
    const TFrame& F = S.Frames[I];
    EXPECT_EQ(W.Title, Titles[I]);
    EXPECT_FALSE(W.Borderless);
    EXPECT_TRUE(W.StayOnTop);
    EXPECT_NEAR(W.Bounds.Left + W.Bounds.Width() / 2, 512, 1);
    EXPECT_NEAR(W.Bounds.Top + W.Bounds.Height() / 2, 384, 1);
    ASSERT_EQ(F.Width, W.Bounds.Width());
    EXPECT_EQ(F.Pixel(2, 2), clBtnFace);
    // The icon's disc, left of the middle of its 32 pixels (the glyph is in
    // the middle) at 16 + 8, 16 + 16.
    EXPECT_TRUE(Tinted(F, 24, 32, IconChannel[I]));
    EXPECT_TRUE(Tinted(F, 40, 32, IconChannel[I]));
    // Dark text right of the icon, on its row.
    int Dark = 0;
    for (int Y = 16; Y < 48; ++Y)
      for (int X = 60; X < F.Width; ++X)
        if (F.Pixel(X, Y) == clBlack || (RedOf(F.Pixel(X, Y)) < 0x60 && BlueOf(F.Pixel(X, Y)) < 0x60)) ++Dark;
    EXPECT_GT(Dark, 20);
    // The button's border at the bottom middle.
    bool Button = false;
    for (int Y = F.Height - 40; Y < F.Height; ++Y)
      if (F.Pixel(F.Width / 2, Y) != clBtnFace) Button = true;
    EXPECT_TRUE(Button);
  }
}

// While the box is up the main window takes no input and the engine's news
// waits: a key pressed on the main window is dropped, the wakes that came
// meanwhile are dispatched after the box, folded into one.
TEST(DrawnBox, TheMainWindowsEventsWaitForTheBox) {
  THeadlessPlatform Platform{{1024, 768}};
  TApplication App{Platform, {}};
  Platform.AnswerBoxes = false;
  TForm* Form = App.CreateForm<TForm>();
  Form->KeyPreview = true;
  std::vector<std::string> Seen;
  Form->OnKeyPress = [&](TObject*, char& Key) { Seen.push_back(std::string("key ") + Key); };
  App.AddWakeHandler([&] { Seen.push_back("wake"); });
  Form->HandleNeeded();
  int Idle = 0;
  Platform.OnIdle = [&](std::int64_t) {
    if (!Platform.BoxWindowShown()) return false;
    if (++Idle == 1) {
      Platform.KeyPress('k');
      Platform.Wake();
      Platform.Wake();
      Platform.Wake();
    } else {
      Platform.Queue(BoxEvent(TInputKind::KeyPress, 0, 0, 27));
    }
    return true;
  };
  ShowInformation("Text.");
  EXPECT_TRUE(Seen.empty());
  App.ProcessMessages();
  EXPECT_EQ(Seen, (std::vector<std::string>{"wake"}));
}
