#pragma once
// TBitBtn: a push button with a small picture left of its caption
// (BS_OWNERDRAW in the template). It takes the focus and answers Space like
// any push button.
#include "Controls.h"

class TBitBtn : public TControl {
public:
  ~TBitBtn() override;
  std::function<void()> OnClick;
  void SetGlyph(HICON icon); // the button takes a copy
  HICON Glyph() const { return glyph_; }
  bool HandleCommand(int code) override;
  bool HandleDrawItem(DRAWITEMSTRUCT *item) override;

private:
  HICON glyph_ = nullptr;
};
