#pragma once
// The wizards' bands: a large caption in one colour over a shadow copy in
// another, on a band's colour; and the fonts they use.
#include "Controls.h"
#include "Shape.h"

// A caption in one colour over a copy of another label's caption in another
// colour, on a band's colour (an SS_OWNERDRAW static). Vertical: one word of
// the caption on each line, read downwards.
class TBannerLabel : public TLabel {
public:
  const TLabel *Shadow = nullptr; // its caption, at its place, drawn first
  TShape *Band = nullptr;         // the background
  COLORREF Color = RGB(255, 255, 0), ShadowColor = RGB(0, 0, 0);
  HFONT Font = nullptr; // the caller's
  bool Vertical = false;
  bool HandleDrawItem(DRAWITEMSTRUCT *item) override;
};

// The dialog font of the window like, in bold.
HFONT BoldFont(HWND like);
// Large type for the bands: a scalable face, since MS Sans Serif is a bitmap
// font whose large sizes not every system has.
HFONT BannerFont();
