// SPDX-License-Identifier: GPL-2.0-or-later
// Push buttons and the framework's message boxes.
//
// A message box is a modal window of the framework's own: the information
// or the stop icon, the text, and one "OK" button, which Enter, Esc, Space,
// a click and the box's close button answer. While it is up the main window
// takes no input (what is typed or clicked there is dropped); its other
// events (a wake from the media engine, a repaint, a close) wait until the
// box is answered.
#pragma once

#include <string>

#include "ui/Controls.h"
#include "ui/Forms.h"

namespace ui {

// A push button: a caption on a raised face, pressed while the left button
// is held over it. OnClick runs when the left button is released over it.
class TButton : public TControl {
 public:
  explicit TButton(TComponent* Owner);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Caption);
  // The button Enter presses, drawn with a stronger border.
  bool Default = false;
  TFont Font;
  TNotifyEvent OnClick;

  bool Down() const { return FDown; }
  void SetDown(bool Down);

 protected:
  void Paint(ICanvas& Canvas, const TRect& Rect, const TRect& Clip) override;

 private:
  std::string FCaption;
  bool FDown = false;
};

// The box itself, laid out for its text; for ShowMessageBox and for tests.
class TMessageForm : public TForm {
 public:
  TMessageForm(TMessageKind Kind, const std::string& Caption, const std::string& Text, int MaxTextWidth = 440);

  // Shows the box in the platform's box window and returns when it is
  // answered or the program is asked to quit.
  void ShowModal(IPlatform& Platform);
  // Takes one event of the box window; true once the box is answered.
  bool HandleInput(const TInputEvent& Event);
  bool Answered() const { return FAnswered; }

  TImage* Icon() const { return FIcon; }
  TButton* OkButton() const { return FOk; }
  // The text as laid out, one label a line.
  const std::vector<TLabel*>& Lines() const { return FLines; }

 private:
  TImage* FIcon = nullptr;
  TButton* FOk = nullptr;
  std::vector<TLabel*> FLines;
  bool FAnswered = false;
};

// Breaks Text into lines no wider than MaxWidth in Font: at its line breaks,
// between words, and inside a word that is wider than MaxWidth by itself.
std::vector<std::string> WrapText(const TFont& Font, const std::string& Text, int MaxWidth);

}  // namespace ui
