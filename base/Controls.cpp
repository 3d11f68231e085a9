#include "Controls.h"

#include "Form.h"

#include <commctrl.h>

TControl::~TControl() {
  if (form_) form_->UnregisterControl(id_);
}

void TControl::Attach(TForm &form, int id, HWND dialog) {
  form_ = &form;
  id_ = id;
  Handle = GetDlgItem(dialog ? dialog : form.Handle, id);
  form.RegisterControl(id, this);
}

std::string TControl::Caption() const {
  int n = GetWindowTextLengthA(Handle);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(Handle, &s[0], n + 1);
  s.resize(static_cast<size_t>(n > 0 ? n : 0));
  return s;
}

void TControl::SetCaption(const std::string &text) { SetWindowTextA(Handle, text.c_str()); }

bool TButton::HandleCommand(int code) {
  if (code != BN_CLICKED) return false;
  if (OnClick) OnClick();
  return true;
}

bool TCheckBox::Checked() const { return SendMessageA(Handle, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
  if (Checked() == checked) return;
  // BM_SETCHECK sends no notification; the event must still come, as after a click.
  SendMessageA(Handle, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (OnClick) OnClick();
}

bool TCheckBox::HandleCommand(int code) {
  if (code != BN_CLICKED) return false;
  if (OnClick) OnClick();
  return true;
}

bool TEdit::HandleCommand(int code) {
  if (code != EN_CHANGE) return false;
  if (OnChange) OnChange();
  return true;
}

TImage::~TImage() {
  if (icon_) DestroyIcon(icon_);
}

void TImage::SetIcon(HICON icon) {
  HICON copy = icon ? CopyIcon(icon) : nullptr;
  SendMessageA(Handle, STM_SETICON, reinterpret_cast<WPARAM>(copy), 0);
  if (icon_) DestroyIcon(icon_);
  icon_ = copy;
}

bool TImage::HandleCommand(int code) {
  if (code != STN_CLICKED) return false;
  if (OnClick) OnClick();
  return true;
}

void TBevel::SetStyle(TBevelStyle style) {
  style_ = style;
  InvalidateRect(Handle, nullptr, TRUE);
}

bool TBevel::HandleDrawItem(DRAWITEMSTRUCT *item) {
  RECT r = item->rcItem;
  FillRect(item->hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(item->hDC, &r, style_ == bsRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
  return true;
}

TSpeedButton::~TSpeedButton() {
  if (glyph_) DestroyIcon(glyph_);
}

void TSpeedButton::SetGlyph(HICON icon) {
  if (glyph_) DestroyIcon(glyph_);
  glyph_ = icon ? CopyIcon(icon) : nullptr;
  InvalidateRect(Handle, nullptr, TRUE);
}

bool TSpeedButton::HandleCommand(int code) {
  if (code != BN_CLICKED) return false;
  if (OnClick) OnClick();
  return true;
}

bool TSpeedButton::HandleDrawItem(DRAWITEMSTRUCT *item) {
  RECT r = item->rcItem;
  HDC dc = item->hDC;
  bool pressed = (item->itemState & ODS_SELECTED) != 0;
  bool disabled = (item->itemState & ODS_DISABLED) != 0;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  int off = pressed ? 1 : 0;
  int iconX = (r.right - r.left - 32) / 2 + off;
  if (glyph_)
    DrawState(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(glyph_), 0, iconX, 1 + off, 32, 32,
              DST_ICON | (disabled ? DSS_DISABLED : DSS_NORMAL));
  std::string text = Caption();
  RECT tr = {r.left + off, r.bottom - 15 + off, r.right + off, r.bottom + off};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(Handle, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  DrawTextA(dc, text.c_str(), -1, &tr, DT_CENTER | DT_SINGLELINE | DT_TOP);
  if (old) SelectObject(dc, old);
  if (item->itemState & ODS_FOCUS) {
    RECT fr = r;
    InflateRect(&fr, -3, -3);
    DrawFocusRect(dc, &fr);
  }
  return true;
}

namespace {
UINT_PTR NextTimerId() {
  static UINT_PTR next = 0x5100;
  return next++;
}
} // namespace

TTimer::TTimer(TForm &form, UINT interval) : form_(form), id_(NextTimerId()), interval_(interval) {
  form_.RegisterTimer(id_, this);
}

TTimer::~TTimer() {
  SetEnabled(false);
  form_.UnregisterTimer(id_);
}

void TTimer::SetInterval(UINT ms) {
  interval_ = ms;
  if (enabled_) SetTimer(form_.Handle, id_, interval_, nullptr);
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled && form_.Handle)
    SetTimer(form_.Handle, id_, interval_, nullptr);
  else if (form_.Handle)
    KillTimer(form_.Handle, id_);
  enabled_ = enabled && form_.Handle;
}

void TTimer::Fire() {
  if (OnTimer) OnTimer();
}

TImageList::TImageList(int width, int height)
    : handle_(ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 4, 4)) {}

TImageList::~TImageList() {
  if (handle_) ImageList_Destroy(handle_);
}

int TImageList::AddIcon(HICON icon) { return ImageList_AddIcon(handle_, icon); }
int TImageList::AddBitmapResource(const char *name, COLORREF maskColor) {
  HBITMAP bmp = LoadBitmapA(GetModuleHandleA(nullptr), name);
  if (!bmp) return 0;
  int before = Count();
  ImageList_AddMasked(handle_, bmp, maskColor);
  DeleteObject(bmp);
  return Count() - before;
}

int TImageList::Count() const { return ImageList_GetImageCount(handle_); }
void TImageList::Clear() { ImageList_RemoveAll(handle_); }
