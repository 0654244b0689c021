// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/Dialogs.h"

#include <algorithm>

#include "ui/BoxIcons.h"
#include "ui/Text.h"
#include "ui/Utf8.h"

namespace ui {

namespace {

constexpr TColor ButtonBorder = Grey(0xad);
constexpr TColor DefaultBorder = Rgb(0x00, 0x78, 0xd7);
constexpr TColor ButtonFace = Grey(0xe1);
constexpr TColor ButtonFaceDown = Rgb(0xcc, 0xe4, 0xf7);

// The box's layout, in pixels.
constexpr int Margin = 16;
constexpr int IconGap = 12;  // between the icon and the text
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 23;
constexpr int ButtonGap = 14;  // above the button
constexpr int BottomMargin = 12;
constexpr int MinClientWidth = 200;

const TFont BoxFont{"Arial", -12, clBlack};

// The end of the longest start of Word, from Pos, that fits MaxWidth; at
// least one character, so that every call makes progress.
std::size_t FittingEnd(const TFont& Font, const std::string& Word, std::size_t Pos, int MaxWidth) {
  std::size_t End = Pos;
  while (End < Word.size()) {
    std::uint32_t Cp = 0;
    const std::size_t Length = std::max<std::size_t>(DecodeUtf8(Word, End, Cp), 1);
    if (End > Pos && MeasureText(Font, Word.substr(Pos, End + Length - Pos)).Width > MaxWidth) break;
    End += Length;
  }
  return End;
}

void WrapParagraph(const TFont& Font, const std::string& Paragraph, int MaxWidth, std::vector<std::string>& Lines) {
  std::string Line;
  std::size_t Pos = 0;
  while (Pos <= Paragraph.size()) {
    std::size_t Space = Paragraph.find(' ', Pos);
    if (Space == std::string::npos) Space = Paragraph.size();
    std::string Word = Paragraph.substr(Pos, Space - Pos);
    Pos = Space + 1;
    const std::string Joined = Line.empty() ? Word : Line + " " + Word;
    if (MeasureText(Font, Joined).Width <= MaxWidth) {
      Line = Joined;
      continue;
    }
    if (!Line.empty()) Lines.push_back(Line);
    // A word wider than a line by itself (a long path) is cut where it must.
    std::size_t From = 0;
    for (;;) {
      const std::size_t End = FittingEnd(Font, Word, From, MaxWidth);
      if (End >= Word.size()) break;
      Lines.push_back(Word.substr(From, End - From));
      From = End;
    }
    Line = Word.substr(From);
  }
  Lines.push_back(Line);
}

}  // namespace

std::vector<std::string> WrapText(const TFont& Font, const std::string& Text, int MaxWidth) {
  std::vector<std::string> Lines;
  std::size_t Pos = 0;
  for (;;) {
    const std::size_t Break = Text.find('\n', Pos);
    std::string Paragraph = Text.substr(Pos, Break == std::string::npos ? std::string::npos : Break - Pos);
    if (!Paragraph.empty() && Paragraph.back() == '\r') Paragraph.pop_back();
    WrapParagraph(Font, Paragraph, MaxWidth, Lines);
    if (Break == std::string::npos) break;
    Pos = Break + 1;
  }
  return Lines;
}

// ---- TButton

TButton::TButton(TComponent* Owner) : TControl(Owner) {}

void TButton::SetCaption(const std::string& Caption) {
  FCaption = Caption;
  Invalidate();
}

void TButton::SetDown(bool Down) {
  if (FDown == Down) return;
  FDown = Down;
  Invalidate();
}

void TButton::Paint(ICanvas& Canvas, const TRect& Rect, const TRect& Clip) {
  const TColor Border = Default || FDown ? DefaultBorder : ButtonBorder;
  Canvas.FillRect(Rect, Border, Clip);
  const int Inset = Default ? 2 : 1;
  const TRect Face{Rect.Left + Inset, Rect.Top + Inset, Rect.Right - Inset, Rect.Bottom - Inset};
  Canvas.FillRect(Face, FDown ? ButtonFaceDown : ButtonFace, Clip);
  const TSize Size = MeasureText(Font, FCaption);
  Canvas.DrawText(Font, FCaption, Rect.Left + (Rect.Width() - Size.Width) / 2,
                  Rect.Top + (Rect.Height() - Size.Height) / 2, Clip);
}

// ---- TMessageForm

TMessageForm::TMessageForm(TMessageKind Kind, const std::string& Caption, const std::string& Text, int MaxTextWidth)
    : TForm(nullptr) {
  Name = "MessageBox";
  this->Caption = Caption;
  BorderStyle = TBorderStyle::bsSizeable;
  Color = clBtnFace;
  Font = BoxFont;

  FIcon = new TImage(this);
  FIcon->SetParent(this);
  FIcon->SetPicture(Kind == TMessageKind::Error ? StopIcon() : InformationIcon());
  FIcon->SetBounds(Margin, Margin, BoxIconSize, BoxIconSize);

  // Text that is no UTF-8 (a file name in another encoding) shows each
  // malformed byte as U+FFFD rather than as a guess.
  const std::vector<std::string> Wrapped = WrapText(Font, ValidUtf8(Text), MaxTextWidth);
  const int LineHeight = MeasureText(Font, "").Height;
  const int TextHeight = LineHeight * int(Wrapped.size());
  const int TextLeft = Margin + BoxIconSize + IconGap;
  // One line sits level with the middle of the icon; more start at its top.
  int Y = TextHeight < BoxIconSize ? Margin + (BoxIconSize - TextHeight) / 2 : Margin;
  int TextWidth = 0;
  for (const std::string& Line : Wrapped) {
    TLabel* Label = new TLabel(this);
    Label->SetParent(this);
    Label->Transparent = true;
    Label->SetFont(Font);
    Label->SetBounds(TextLeft, Y, 0, LineHeight);
    Label->SetCaption(Line);
    TextWidth = std::max(TextWidth, Label->Width());
    FLines.push_back(Label);
    Y += LineHeight;
  }

  const int ContentBottom = Margin + std::max(BoxIconSize, TextHeight);
  const int Width = std::max({MinClientWidth, TextLeft + TextWidth + Margin + IconGap, ButtonWidth + 2 * Margin});
  FOk = new TButton(this);
  FOk->SetParent(this);
  FOk->Name = "OK";
  FOk->SetCaption("OK");
  FOk->Font = Font;
  FOk->Default = true;
  FOk->SetBounds((Width - ButtonWidth) / 2, ContentBottom + ButtonGap, ButtonWidth, ButtonHeight);
  FOk->OnClick = [this](TObject*) { FAnswered = true; };
  SetBounds(0, 0, Width, FOk->Top() + ButtonHeight + BottomMargin);
}

bool TMessageForm::HandleInput(const TInputEvent& Event) {
  switch (Event.Kind) {
    case TInputKind::KeyPress:
      if (Event.Key == 13 || Event.Key == 27 || Event.Key == ' ') FAnswered = true;
      break;
    case TInputKind::Close:
      FAnswered = true;
      break;
    case TInputKind::MouseDown:
      if (Event.Button == TMouseButton::mbLeft) FOk->SetDown(ControlAtPos({Event.X, Event.Y}) == FOk);
      break;
    case TInputKind::MouseMove:
      // A held press shows the button down only while the pointer is on it.
      if (FOk->Down() && ControlAtPos({Event.X, Event.Y}) != FOk) FOk->SetDown(false);
      break;
    case TInputKind::MouseUp:
      if (Event.Button != TMouseButton::mbLeft || !FOk->Down()) break;
      FOk->SetDown(false);
      if (ControlAtPos({Event.X, Event.Y}) == FOk && FOk->OnClick) FOk->OnClick(FOk);
      break;
    default:
      break;
  }
  return FAnswered;
}

void TMessageForm::ShowModal(IPlatform& Platform) {
  TWindowParams Params;
  Params.Title = Caption;
  Params.Bounds = BoundsRect();
  Params.Borderless = false;
  Params.StayOnTop = true;
  Platform.CreateBoxWindow(Params);
  bool Paint = true;
  while (!FAnswered && !QuitRequested()) {
    if (Paint) {
      ICanvas& Canvas = Platform.BeginBoxFrame();
      PaintTree(Canvas, {0, 0}, BoundsRect());
      Platform.EndBoxFrame();
      Paint = false;
    }
    TInputEvent Event;
    if (!Platform.WaitEvent(-1, Event)) continue;
    if (!Event.Box) {
      // The main window takes no input while the box is up; its other
      // events and the engine's news wait for the box.
      const bool Input = Event.Kind == TInputKind::MouseMove || Event.Kind == TInputKind::MouseDown ||
                         Event.Kind == TInputKind::MouseUp || Event.Kind == TInputKind::KeyPress;
      if (!Input && Application) Application->DeferEvent(Event);
      continue;
    }
    HandleInput(Event);
    // Every event of the box may change what it shows; the box is small.
    Paint = true;
  }
  Platform.DestroyBoxWindow();
}

}  // namespace ui
