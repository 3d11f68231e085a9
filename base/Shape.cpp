/*
 * Fills the rectangle with one solid brush, created from color_ on first use, dropped whenever the
 * colour changes, and freed in the destructor.
 */
#include "Shape.h"

TShape::~TShape() {
  if (brush_) DeleteObject(brush_);
}

void TShape::SetBrushColor(COLORREF color) {
  color_ = color;
  if (brush_) DeleteObject(brush_);
  brush_ = nullptr;
  if (Handle) InvalidateRect(Handle, nullptr, TRUE);
}

HBRUSH TShape::Brush() {
  if (!brush_) brush_ = CreateSolidBrush(color_);
  return brush_;
}

bool TShape::HandleDrawItem(DRAWITEMSTRUCT *item) {
  FillRect(item->hDC, &item->rcItem, Brush());
  return true;
}
