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
// Large bold type for the bands, 32 pixels high: Windows 95's serif face
// MS Serif, or the nearest serif face where a system lacks it.
HFONT BannerFont();
