/*
 * Makes the fonts for the bands and draws a banner label. The band's brush fills the item, the
 * shadow label's caption goes down in ShadowColor, and then the label's own caption is drawn in
 * Color on top. Both captions pass through DrawCaption.
 */
#include "Banner.h"

#include <string>

HFONT BoldFont(HWND like) {
  LOGFONTA lf{};
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(like, WM_GETFONT, 0, 0));
  // With no font, or one that cannot be read, the LOGFONT stays zeroed apart from the face, so the
  // height is the default one.
  if (!font || !GetObjectA(font, sizeof lf, &lf)) lstrcpyA(lf.lfFaceName, "MS Sans Serif");
  lf.lfWeight = FW_BOLD;
  return CreateFontIndirectA(&lf);
}

HFONT BannerFont() {
  LOGFONTA lf{};
  lf.lfHeight = -32;
  lf.lfWeight = FW_BOLD;
  // Windows 95's own serif face; where it is missing, the nearest serif one.
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
  lstrcpyA(lf.lfFaceName, "MS Serif");
  return CreateFontIndirectA(&lf);
}

namespace {
void DrawCaption(HDC dc, const std::string &text, RECT r, bool vertical) {
  if (!vertical) {
    DrawTextA(dc, text.c_str(), -1, &r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    return;
  }
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  size_t start = 0;
  // Each word separated by spaces gets its own centred line, tmHeight lower than the one before;
  // runs of spaces add no empty lines, so "Quick  Start" draws two lines.
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      RECT line{r.left, r.top, r.right, r.top + tm.tmHeight};
      DrawTextA(dc, text.c_str() + start, static_cast<int>(end - start), &line,
                DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
      r.top += tm.tmHeight;
    }
    start = end + 1;
  }
}
} // namespace

bool TBannerLabel::HandleDrawItem(DRAWITEMSTRUCT *item) {
  HDC dc = item->hDC;
  FillRect(dc, &item->rcItem, Band ? Band->Brush() : GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = Font ? SelectObject(dc, Font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  if (Shadow && Shadow->Handle) {
    RECT mine, theirs;
    GetWindowRect(Handle, &mine);
    GetWindowRect(Shadow->Handle, &theirs);
    RECT r = item->rcItem;
    // Shifting by the difference of the two window origins puts the shadow where the other label
    // sits: one that is 2 pixels right and down moves the text by (2, 2).
    OffsetRect(&r, theirs.left - mine.left, theirs.top - mine.top);
    SetTextColor(dc, ShadowColor);
    DrawCaption(dc, Shadow->Caption(), r, Vertical);
  }
  SetTextColor(dc, Color);
  DrawCaption(dc, Caption(), item->rcItem, Vertical);
  if (old) SelectObject(dc, old);
  return true;
}

