/*
 * Draws an owner-draw push button itself: the face and a raised or sunken edge, then the glyph and
 * caption centred as one block, shifted one pixel down and right while pressed. The button owns a
 * copy of its icon, destroyed when replaced or in the destructor; BN_CLICKED goes to OnClick.
 */
#include "BitBtn.h"

namespace {
constexpr int GlyphSize = 16;
constexpr int GlyphGap = 4;
} // namespace

TBitBtn::~TBitBtn() {
  if (glyph_) DestroyIcon(glyph_);
}

void TBitBtn::SetGlyph(HICON icon) {
  if (glyph_) DestroyIcon(glyph_);
  glyph_ = icon ? CopyIcon(icon) : nullptr;
  InvalidateRect(Handle, nullptr, TRUE);
}

bool TBitBtn::HandleCommand(int code) {
  if (code != BN_CLICKED) return false;
  if (OnClick) OnClick();
  return true;
}

bool TBitBtn::HandleDrawItem(DRAWITEMSTRUCT *item) {
  RECT r = item->rcItem;
  HDC dc = item->hDC;
  bool pressed = (item->itemState & ODS_SELECTED) != 0;
  bool disabled = (item->itemState & ODS_DISABLED) != 0;
  bool focused = (item->itemState & ODS_FOCUS) != 0;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  int off = pressed ? 1 : 0;

  // The control's font is selected before measuring, so the caption width matches the font it is
  // drawn in.
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(Handle, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  std::string text = Caption();
  RECT measure = {0, 0, 0, 0};
  DrawTextA(dc, text.c_str(), -1, &measure, DT_SINGLELINE | DT_CALCRECT);
  int textWidth = measure.right - measure.left;
  int total = (glyph_ ? GlyphSize + GlyphGap : 0) + textWidth;
  // Example: a 100-pixel button with a glyph and a 40-pixel caption gives total 60 and x = left +
  // 20; a caption wider than the button would give a smaller x, which the next line pins at left +
  // 3.
  int x = r.left + (r.right - r.left - total) / 2 + off;
  if (x < r.left + 3) x = r.left + 3;
  if (glyph_) {
    int y = r.top + (r.bottom - r.top - GlyphSize) / 2 + off;
    DrawState(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(glyph_), 0, x, y, GlyphSize, GlyphSize,
              DST_ICON | (disabled ? DSS_DISABLED : DSS_NORMAL));
    x += GlyphSize + GlyphGap;
  }
  // The caption runs from just after the glyph to three pixels short of the right edge, centred
  // vertically.
  RECT tr = {x, r.top + off, r.right - 3, r.bottom + off};
  SetBkMode(dc, TRANSPARENT);
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
  if (disabled) {
    // Etched, as the system draws a disabled caption.
    OffsetRect(&tr, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextA(dc, text.c_str(), -1, &tr, format);
    OffsetRect(&tr, -1, -1);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  } else {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  }
  DrawTextA(dc, text.c_str(), -1, &tr, format);
  if (old) SelectObject(dc, old);
  if (focused) {
    RECT fr = r;
    InflateRect(&fr, -3, -3);
    DrawFocusRect(dc, &fr);
  }
  return true;
}
