// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/Controls.h"

#include <algorithm>

#include "ui/Forms.h"
#include "ui/Text.h"

namespace ui {

// ---- TComponent

TComponent::TComponent(TComponent* Owner) : FOwner(Owner) {
  // Appending keeps FOwned in creation order, which DestroyComponents walks backwards.
  if (FOwner) FOwner->FOwned.push_back(this);
}

TComponent::~TComponent() {
  // Owned components go before this one leaves its owner's list, so they never see a half-removed
  // owner.
  DestroyComponents();
  if (FOwner) {
    auto& Siblings = FOwner->FOwned;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
  }
}

// Last created first, so that a component never outlives one made before it
// that it may refer to.
void TComponent::DestroyComponents() {
  while (!FOwned.empty()) {
    TComponent* Last = FOwned.back();
    FOwned.pop_back();
    // With the owner cleared, the child's destructor skips erasing itself from FOwned, where it is
    // already gone.
    Last->FOwner = nullptr;
    delete Last;
  }
}

// ---- TControl

TControl::TControl(TComponent* Owner) : TComponent(Owner) {}

TControl::~TControl() {
  // Parenting frees nothing: children are only detached here, and are freed through ownership
  // alone.
  for (TControl* Child : FChildren) Child->FParent = nullptr;
  if (FParent) {
    auto& Siblings = FParent->FChildren;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
    // FParent is still set, so Showing still reflects where the control was and the uncovered area
    // is repainted.
    Invalidate();
  }
  // Lets the application drop its pointer capture or main form when they point here.
  if (Application) Application->ControlDestroyed(this);
}

void TControl::SetParent(TControl* Parent) {
  // Re-setting the same parent returns here, so it does not move the control to the top.
  if (FParent == Parent) return;
  // Leaving a parent on the screen uncovers what lay under the control.
  Invalidate();
  if (FParent) {
    auto& Siblings = FParent->FChildren;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
  }
  FParent = Parent;
  if (FParent) FParent->FChildren.push_back(this);
  // The right and bottom gaps are measured against the new parent.
  UpdateAnchorRules();
  Invalidate();
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  // Top alignment overrides position and width; the caller's height is kept.
  if (FAlign == TAlign::alTop && FParent) {
    Left = 0;
    Top = 0;
    Width = FParent->ClientWidth();
  }
  const bool Resizing = Width != FWidth || Height != FHeight;
  if (Left == FLeft && Top == FTop && !Resizing) return;
  FLeft = Left;
  FTop = Top;
  FWidth = Width;
  FHeight = Height;
  // While a parent's resize is being followed, the gaps stay as they were. Example: L 10, gap 20,
  // parent shrinks to 25: W = 25 - 20 - 10 = -5, clamped to 0; re-measuring would make the gap 15,
  // and the old distance would be lost when the parent grows back.
  if (!FAnchoring) UpdateAnchorRules();
  if (Resizing) {
    // A copy is iterated so that changes to FChildren during the calls leave the loop intact.
    for (TControl* Child : std::vector<TControl*>(FChildren)) Child->ParentResized();
    // Runs after the children are laid out, so overrides see their final bounds.
    Resized();
  }
  Invalidate();
}

void TControl::SetAnchors(unsigned Anchors) {
  FAnchors = Anchors;
  UpdateAnchorRules();
}

void TControl::SetAlign(TAlign Align) {
  FAlign = Align;
  // Applies the alignment at once; with no parent it waits until the next SetBounds under a
  // parent.
  if (FParent) SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TControl::UpdateAnchorRules() {
  if (!FParent) return;
  // Negative when the control reaches past the parent's edge.
  FRightGap = FParent->ClientWidth() - (FLeft + FWidth);
  FBottomGap = FParent->ClientHeight() - (FTop + FHeight);
}

// Keeps the distances the anchors name: anchored right only, the control
// moves with its parent's right edge; anchored left and right, it stretches.
void TControl::ParentResized() {
  int L = FLeft, T = FTop, W = FWidth, H = FHeight;
  // Only reached from a parent's SetBounds, so FParent is set.
  const int PW = FParent->ClientWidth(), PH = FParent->ClientHeight();
  if (FAlign == TAlign::alTop) {
    L = 0;
    T = 0;
    W = PW;
  } else {
    if (FAnchors & akRight) {
      // Example: parent width 300, L 10, right gap 20 gives W = 300 - 20 - 10 = 270.
      if (FAnchors & akLeft)
        W = PW - FRightGap - L;
      else
        L = PW - FRightGap - W;
    }
    if (FAnchors & akBottom) {
      if (FAnchors & akTop)
        H = PH - FBottomGap - T;
      else
        T = PH - FBottomGap - H;
    }
  }
  FAnchoring = true;
  SetBounds(L, T, std::max(W, 0), std::max(H, 0));
  FAnchoring = false;
}

void TControl::SetVisible(bool Visible) {
  if (FVisible == Visible) return;
  // Hiding must repaint too: once hidden the control is no longer showing,
  // and Invalidate would do nothing, leaving its picture on the screen until
  // something else happened to repaint (a still picture never does).
  const bool WasShowing = Showing();
  FVisible = Visible;
  if (WasShowing || Showing()) InvalidateWindow();
}

bool TControl::Showing() const {
  // Walks to the root, whose own flag counts as well.
  for (const TControl* C = this; C; C = C->FParent)
    if (!C->FVisible) return false;
  return true;
}

void TControl::BringToFront() {
  if (!FParent) return;
  auto& Siblings = FParent->FChildren;
  // Already on top: no restack and no repaint.
  if (!Siblings.empty() && Siblings.back() == this) return;
  Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
  Siblings.push_back(this);
  Invalidate();
}

TPoint TControl::ClientToScreen(TPoint P) const {
  for (const TControl* C = this; C; C = C->FParent) {
    // Each ancestor's offset is added, the root's position included.
    P.X += C->FLeft;
    P.Y += C->FTop;
  }
  return P;
}

TPoint TControl::ScreenToClient(TPoint P) const {
  const TPoint Origin = ClientToScreen({0, 0});
  return {P.X - Origin.X, P.Y - Origin.Y};
}

TControl* TControl::ControlAtPos(TPoint P) {
  // Walks from the top of the stack down, so the topmost match wins. Example: child at (10,10), 50
  // x 50, P (15,20) recurses with (5,10).
  for (auto It = FChildren.rbegin(); It != FChildren.rend(); ++It) {
    TControl* Child = *It;
    if (Child->FVisible && Child->BoundsRect().Contains(P))
      return Child->ControlAtPos({P.X - Child->FLeft, P.Y - Child->FTop});
  }
  // Also returned when P lies outside this control; callers decide whether P is inside.
  return this;
}

void TControl::Invalidate() {
  // Off-screen controls cause no repaint.
  if (Showing()) InvalidateWindow();
}

void TControl::InvalidateWindow() {
  // The whole window is repainted; no region is tracked.
  if (Application) Application->InvalidateWindow();
}

TForm* TControl::ParentForm() {
  TControl* C = this;
  while (C->FParent) C = C->FParent;
  // Null when the root of the parent chain is not a form.
  return dynamic_cast<TForm*>(C);
}

void TControl::Paint(ICanvas&, const TRect&, const TRect&) {}

void TControl::PaintTree(ICanvas& Canvas, TPoint Origin, const TRect& Clip) {
  // Parents are already known to be visible, since the recursion stops at a hidden one.
  if (!FVisible) return;
  const TRect Rect = TRect::FromBounds(Origin.X, Origin.Y, FWidth, FHeight);
  const TRect Inner = Rect.Intersect(Clip);
  // Children are clipped to Inner, so their parts outside this control are never drawn.
  if (Inner.IsEmpty()) return;
  Paint(Canvas, Rect, Inner);
  // Drawn in stacking order, later children over earlier ones.
  for (TControl* Child : FChildren) Child->PaintTree(Canvas, {Origin.X + Child->FLeft, Origin.Y + Child->FTop}, Inner);
}

// ---- TPanel

TPanel::TPanel(TComponent* Owner) : TControl(Owner) {}

void TPanel::SetVideoSource(IVideoSource* Source) {
  FVideo = Source;
  if (FVideo) FVideo->SetOutputSize(Width(), Height());
  Invalidate();
}

void TPanel::Resized() {
  if (FVideo) FVideo->SetOutputSize(Width(), Height());
}

void TPanel::Paint(ICanvas& Canvas, const TRect& Rect, const TRect& Clip) {
  // The panel's colour shows until the source has a frame.
  if (FVideo && FVideo->HasFrame()) {
    Canvas.DrawVideo(*FVideo, Rect, Clip);
  } else {
    Canvas.FillRect(Rect, Color, Clip);
  }
}

// ---- TImage

TImage::TImage(TComponent* Owner) : TControl(Owner) {}

void TImage::SetPicture(TBitmapPtr Picture) {
  FPicture = std::move(Picture);
  Invalidate();
}

void TImage::Paint(ICanvas& Canvas, const TRect& Rect, const TRect& Clip) {
  if (!FPicture || FPicture->Empty()) return;
  // Without Stretch the picture keeps its natural size at the top-left, cut by the clip.
  const TRect Dest = Stretch ? Rect : TRect::FromBounds(Rect.Left, Rect.Top, FPicture->Width(), FPicture->Height());
  Canvas.DrawBitmap(*FPicture, Dest, Clip);
}

// ---- TLabel

TLabel::TLabel(TComponent* Owner) : TControl(Owner) {}

void TLabel::SetCaption(const std::string& Caption) {
  if (FCaption == Caption) return;
  FCaption = Caption;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetFont(const TFont& Font) {
  FFont = Font;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetAutoSize(bool AutoSize) {
  FAutoSize = AutoSize;
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  if (!FAutoSize) return;
  const TSize Size = MeasureText(FFont, FCaption);
  int L = Left();
  // Example: width 100, text 60 wide: L moves right by 40, so the right edge stays at L + 100.
  if (Alignment == TAlignment::taRightJustify) L += Width() - Size.Width;
  SetBounds(L, Top(), Size.Width, Size.Height);
}

void TLabel::Paint(ICanvas& Canvas, const TRect& Rect, const TRect& Clip) {
  if (!Transparent) Canvas.FillRect(Rect, Color, Clip);
  if (FCaption.empty()) return;
  int X = Rect.Left;
  // The text ends at the rectangle's right edge, whatever the label's width.
  if (Alignment == TAlignment::taRightJustify) X = Rect.Right - MeasureText(FFont, FCaption).Width;
  Canvas.DrawText(FFont, FCaption, X, Rect.Top, Clip);
}

// ---- TTimer

TTimer::TTimer(TComponent* Owner) : TComponent(Owner) {
  if (Application) Application->RegisterTimer(this);
  // Enabled by default, so a new timer's first tick is due one interval after creation.
  Restart();
}

TTimer::~TTimer() {
  if (Application) Application->UnregisterTimer(this);
}

void TTimer::SetInterval(unsigned Ms) {
  FInterval = Ms;
  Restart();
}

void TTimer::SetEnabled(bool Enabled) {
  if (FEnabled == Enabled) return;
  FEnabled = Enabled;
  Restart();
}

void TTimer::Restart() {
  // Without an application the deadline keeps its old value.
  if (Application) FDeadline = Application->Clock().NowMs() + FInterval;
}

// The next tick is due one interval after this one was due; a tick that came
// late does not make the next ones bunch up to catch up.
void TTimer::Fire(std::int64_t NowMs) {
  FDeadline += FInterval;
  // Example: interval 100, due at 1000, fired at 1250: 1100 has passed, so the next is due at
  // 1350.
  if (FDeadline <= NowMs) FDeadline = NowMs + FInterval;
  // The deadline is set first, so a handler's SetInterval or SetEnabled restart is not
  // overwritten.
  if (OnTimer) OnTimer(this);
}

}  // namespace ui
