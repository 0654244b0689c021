// SPDX-License-Identifier: GPL-2.0-or-later
// Components and controls: the pieces a window is built from.
//
// Ownership: a component owns the components created with it as owner and
// frees them, last created first, when it is freed.
// Stacking: a control's children are kept bottom to top; a later child lies
// above an earlier one and BringToFront moves a child to the top. Only the
// topmost visible control at a point receives pointer events there.
// Painting: a change that alters what a control shows marks the window for
// repainting; the application composes and presents whole frames, so a
// restack is never seen half done.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Platform.h"
#include "ui/Types.h"

namespace ui {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  std::string Name;
  int Tag = 0;

 protected:
  // Frees the owned components now, last created first.
  void DestroyComponents();

 private:
  TComponent* FOwner;
  std::vector<TComponent*> FOwned;
};

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
enum class TAlign { alNone, alTop };

class TForm;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* Owner);
  ~TControl() override;

  // Parent: the control this one lies in; its position is relative to the
  // parent's client area. Setting it appends this control on top of the
  // parent's children.
  TControl* Parent() const { return FParent; }
  void SetParent(TControl* Parent);
  const std::vector<TControl*>& Children() const { return FChildren; }

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int V) { SetBounds(V, FTop, FWidth, FHeight); }
  void SetTop(int V) { SetBounds(FLeft, V, FWidth, FHeight); }
  void SetWidth(int V) { SetBounds(FLeft, FTop, V, FHeight); }
  void SetHeight(int V) { SetBounds(FLeft, FTop, FWidth, V); }
  // Moves and sizes the control; children anchored to the right or bottom
  // follow a change of size, and the control's own distances to its parent's
  // edges are taken anew for its anchors.
  virtual void SetBounds(int Left, int Top, int Width, int Height);
  TRect BoundsRect() const { return TRect::FromBounds(FLeft, FTop, FWidth, FHeight); }
  virtual int ClientWidth() const { return FWidth; }
  virtual int ClientHeight() const { return FHeight; }

  unsigned Anchors() const { return FAnchors; }
  void SetAnchors(unsigned Anchors);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Align);

  bool Visible() const { return FVisible; }
  void SetVisible(bool Visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and every parent up to the window too.
  bool Showing() const;

  // Moves this control above every sibling.
  void BringToFront();

  TPoint ClientToScreen(TPoint P) const;
  TPoint ScreenToClient(TPoint P) const;

  // The topmost visible child (at any depth) under P, in this control's
  // client coordinates; this control itself when no child is there.
  TControl* ControlAtPos(TPoint P);

  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;

  // Asks for a repaint when the control is on the screen; a change that
  // takes it off the screen asks with InvalidateWindow instead.
  void Invalidate();
  // Draws the control and its children; Origin is the control's top-left in
  // window client pixels, Clip what it may cover.
  void PaintTree(ICanvas& Canvas, TPoint Origin, const TRect& Clip);

  // The window this control lies in, or null.
  TForm* ParentForm();

 protected:
  virtual void Paint(ICanvas& Canvas, const TRect& Rect, const TRect& Clip);
  virtual void Resized() {}

 private:
  void UpdateAnchorRules();
  void ParentResized();
  void InvalidateWindow();

  TControl* FParent = nullptr;
  std::vector<TControl*> FChildren;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  unsigned FAnchors = akLeft | akTop;
  TAlign FAlign = TAlign::alNone;
  bool FVisible = true;
  // Distances to the parent's right and bottom edges, kept for the anchors.
  int FRightGap = 0, FBottomGap = 0;
  bool FAnchoring = false;
};

class TPanel : public TControl {
 public:
  explicit TPanel(TComponent* Owner);
  TColor Color = clBtnFace;
  bool DoubleBuffered = false;
  // Video drawn over the panel's colour, scaled into the panel; null for none.
  void SetVideoSource(IVideoSource* Source);
  IVideoSource* VideoSource() const { return FVideo; }

 protected:
  void Paint(ICanvas& Canvas, const TRect& Rect, const TRect& Clip) override;
  void Resized() override;

 private:
  IVideoSource* FVideo = nullptr;
};

class TImage : public TControl {
 public:
  explicit TImage(TComponent* Owner);
  void SetPicture(TBitmapPtr Picture);
  const TBitmapPtr& Picture() const { return FPicture; }
  bool Stretch = false;

 protected:
  void Paint(ICanvas& Canvas, const TRect& Rect, const TRect& Clip) override;

 private:
  TBitmapPtr FPicture;
};

enum class TAlignment { taLeftJustify, taRightJustify };

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* Owner);
  const std::string& Caption() const { return FCaption; }
  // With AutoSize the label takes the size of its text; right-justified, it
  // keeps its right edge where it is.
  void SetCaption(const std::string& Caption);
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& Font);
  void SetAutoSize(bool AutoSize);
  TAlignment Alignment = TAlignment::taLeftJustify;
  bool Transparent = false;
  TColor Color = clBtnFace;

 protected:
  void Paint(ICanvas& Canvas, const TRect& Rect, const TRect& Clip) override;

 private:
  void AdjustBounds();
  std::string FCaption;
  TFont FFont;
  bool FAutoSize = true;
};

// Runs OnTimer every Interval milliseconds of the application's clock while
// Enabled, between other events of the user-interface thread.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* Owner);
  ~TTimer() override;
  unsigned Interval() const { return FInterval; }
  void SetInterval(unsigned Ms);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Enabled);
  TNotifyEvent OnTimer;

  // For the application: when the timer fires next; negative when disabled.
  std::int64_t Deadline() const { return FEnabled ? FDeadline : -1; }
  void Fire(std::int64_t NowMs);

 private:
  void Restart();
  unsigned FInterval = 1000;
  bool FEnabled = true;
  std::int64_t FDeadline = 0;
};

}  // namespace ui
