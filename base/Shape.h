#pragma once
// TShape: a filled rectangle without an outline (an SS_OWNERDRAW static in the
// template). Give it WS_CLIPSIBLINGS and put it after the controls that lie on
// it, so that they are drawn above it.
#include "Controls.h"

class TShape : public TControl {
public:
  ~TShape() override;
  COLORREF BrushColor() const { return color_; }
  void SetBrushColor(COLORREF color);
  // The brush the controls lying on the shape paint their background with.
  HBRUSH Brush();
  bool HandleDrawItem(DRAWITEMSTRUCT *item) override;

private:
  COLORREF color_ = RGB(255, 255, 255);
  HBRUSH brush_ = nullptr;
};
