/*
 * Implements the control wrappers: each TControl registers with its form under its dialog id so
 * the form can route commands, notifications and owner-draw requests to its overrides, and
 * unregisters in its destructor. TMemo subclasses its edit, and TSpeedButton is a whole window
 * class whose procedure keeps its state in the window's extra bytes. Controls that show an icon
 * keep their own copy and destroy it when replaced or destroyed.
 */
#include "Controls.h"

#include "Form.h"
#include "Subclass.h"

#include <commctrl.h>

TControl::~TControl() {
  if (form_) form_->UnregisterControl(id_);
}

void TControl::Attach(TForm &form, int id, HWND dialog) {
  form_ = &form;
  id_ = id;
  // GetDlgItem looks among the children of dialog, or of the form's window when dialog is null;
  // Handle stays null when no child has this id.
  Handle = GetDlgItem(dialog ? dialog : form.Handle, id);
  form.RegisterControl(id, this);
}

std::string TControl::Caption() const {
  int n = GetWindowTextLengthA(Handle);
  // The extra byte holds the terminating zero; a read that returns 0 leaves an empty string.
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
  // No change, no event: setting the same state twice raises OnClick once.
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
  // The control gets the new copy before the old one is destroyed, so it never shows a destroyed
  // icon.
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

namespace {
constexpr UINT_PTR kMemoSubclassId = 0x7143;
} // namespace

void TMemo::Attach(TForm &form, int id, HWND dialog) {
  TControl::Attach(form, id, dialog);
  // The subclass keeps nothing of this object: it may outlive it.
  if (Handle) SubclassWindow(Handle, SubclassProc, kMemoSubclassId, 0);
}

LRESULT CALLBACK TMemo::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR) {
  // The subclass removes itself on WM_NCDESTROY, and the message still goes on to the default
  // handling below.
  if (msg == WM_NCDESTROY) UnsubclassWindow(hwnd, SubclassProc, kMemoSubclassId);
  // The dialog selects an edit's whole text when the focus arrives; a text
  // that is only read is read from its top instead.
  if (msg == EM_SETSEL && wParam == 0 && static_cast<LONG_PTR>(lParam) == -1 &&
      (GetWindowLongA(hwnd, GWL_STYLE) & ES_READONLY))
    lParam = 0;
  LRESULT r = DefSubclass(hwnd, msg, wParam, lParam);
  if (msg == WM_GETDLGCODE) {
    // A multi-line edit asks for every key; these three are the dialog's.
    const MSG *m = reinterpret_cast<const MSG *>(lParam);
    // DLGC_WANTALLKEYS is dropped for Tab, Enter and Esc key downs, and also when there is no
    // message or it is no key down.
    if (!m || m->message != WM_KEYDOWN || m->wParam == VK_TAB || m->wParam == VK_RETURN ||
        m->wParam == VK_ESCAPE)
      r &= ~DLGC_WANTALLKEYS;
  }
  return r;
}

const char TSpeedButton::ClassName[] = "TSpeedButton";

namespace {
// The button's window keeps its state in its extra bytes: its picture, the
// picture's size in pixels, its font and whether the mouse holds it.
enum : int {
  // Each slot is LONG_PTR-sized, so the class reserves four of them, read and written with
  // Get/SetWindowLongPtr at these offsets.
  kGlyph = 0,
  kGlyphSize = sizeof(LONG_PTR),
  kFont = 2 * sizeof(LONG_PTR),
  kState = 3 * sizeof(LONG_PTR),
  kExtraBytes = 4 * sizeof(LONG_PTR)
};
enum : LONG_PTR { kTracking = 1, kPressed = 2 };

// Only a window of the button's own class has those bytes: in any other the
// same offsets are that class's own state.
bool IsSpeedButton(HWND hwnd) {
  char name[32] = "";
  return hwnd && GetClassNameA(hwnd, name, sizeof name) && lstrcmpA(name, TSpeedButton::ClassName) == 0;
}

int IconWidth(HICON icon) {
  ICONINFO info{};
  // The width comes from the mask bitmap; GetIconInfo hands back both bitmaps, which must be
  // deleted here.
  if (!icon || !GetIconInfo(icon, &info)) return 0;
  BITMAP bm{};
  GetObjectA(info.hbmMask, sizeof bm, &bm);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return bm.bmWidth;
}
} // namespace

// Registered with the program's module at start, before any template names it.
const bool TSpeedButton::registered_ = [] {
  WNDCLASSA wc{};
  wc.lpfnWndProc = TSpeedButton::WndProc;
  wc.cbWndExtra = kExtraBytes;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = TSpeedButton::ClassName;
  return RegisterClassA(&wc) != 0;
}();

TSpeedButton::~TSpeedButton() {
  // The window's slot is cleared before the icon is destroyed, so a later paint finds no icon
  // instead of a destroyed handle.
  if (IsWindow(Handle) && IsSpeedButton(Handle)) SetWindowLongPtrA(Handle, kGlyph, 0);
  if (glyph_) DestroyIcon(glyph_);
}

void TSpeedButton::SetGlyph(HICON icon) {
  // A template that names another class gets no picture rather than a
  // pointer written over that class's state.
  if (!IsSpeedButton(Handle)) return;
  // The window points at the new copy and its width before the old icon is destroyed, so Paint
  // always sizes by the icon it draws.
  HICON old = glyph_;
  glyph_ = icon ? CopyIcon(icon) : nullptr;
  SetWindowLongPtrA(Handle, kGlyph, reinterpret_cast<LONG_PTR>(glyph_));
  SetWindowLongPtrA(Handle, kGlyphSize, IconWidth(glyph_));
  if (old) DestroyIcon(old);
  InvalidateRect(Handle, nullptr, TRUE);
}

bool TSpeedButton::HandleCommand(int code) {
  if (code != BN_CLICKED) return false;
  if (OnClick) OnClick();
  return true;
}

void TSpeedButton::Paint(HWND hwnd, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  bool pressed = (GetWindowLongPtrA(hwnd, kState) & kPressed) != 0;
  bool disabled = !IsWindowEnabled(hwnd);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  int off = pressed ? 1 : 0;
  char text[128] = "";
  GetWindowTextA(hwnd, text, sizeof text);
  // The picture at its own size: above the caption, or in the middle of a
  // button that has none.
  auto glyph = reinterpret_cast<HICON>(GetWindowLongPtrA(hwnd, kGlyph));
  int size = static_cast<int>(GetWindowLongPtrA(hwnd, kGlyphSize));
  if (glyph && size > 0) {
    int x = (r.right - r.left - size) / 2 + off;
    // With a caption the picture sits one pixel below the top and the caption takes the bottom 15
    // pixels; without one, a 24-pixel-high button with a 16-pixel icon gives y = 4.
    int y = (text[0] ? 1 : (r.bottom - r.top - size) / 2) + off;
    DrawState(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(glyph), 0, x, y, size, size,
              DST_ICON | (disabled ? DSS_DISABLED : DSS_NORMAL));
  }
  RECT tr = {r.left + off, r.bottom - 15 + off, r.right + off, r.bottom + off};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  auto font = reinterpret_cast<HFONT>(GetWindowLongPtrA(hwnd, kFont));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  DrawTextA(dc, text, -1, &tr, DT_CENTER | DT_SINGLELINE | DT_TOP | DT_NOPREFIX);
  if (old) SelectObject(dc, old);
}

LRESULT CALLBACK TSpeedButton::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // state is read once on entry; setState compares against it and repaints only on a real change.
  LONG_PTR state = GetWindowLongPtrA(hwnd, kState);
  auto setState = [hwnd, state](LONG_PTR s) {
    if (s == state) return;
    SetWindowLongPtrA(hwnd, kState, s);
    InvalidateRect(hwnd, nullptr, FALSE);
  };
  auto click = [hwnd] {
    SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                 reinterpret_cast<LPARAM>(hwnd));
  };
  switch (msg) {
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    Paint(hwnd, dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  case WM_PRINTCLIENT: Paint(hwnd, reinterpret_cast<HDC>(wParam)); return 0;
  // Paint fills the whole client area itself, so the background erase is skipped.
  case WM_ERASEBKGND: return 1;
  case WM_SETFONT:
    SetWindowLongPtrA(hwnd, kFont, static_cast<LONG_PTR>(wParam));
    if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
  case WM_GETFONT: return GetWindowLongPtrA(hwnd, kFont);
  case WM_GETDLGCODE: return DLGC_STATIC;
  case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
  case WM_SETTEXT: {
    LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
    InvalidateRect(hwnd, nullptr, FALSE);
    return r;
  }
  case WM_LBUTTONDOWN:
    SetCapture(hwnd);
    setState(kTracking | kPressed);
    return 0;
  case WM_MOUSEMOVE:
    if (state & kTracking) {
      RECT r;
      GetClientRect(hwnd, &r);
      // The cast to short keeps a point left of or above the captured window negative, so PtInRect
      // sees it as outside.
      POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      setState(PtInRect(&r, p) ? kTracking | kPressed : kTracking);
    }
    return 0;
  case WM_LBUTTONUP:
    if (state & kTracking) {
      // The click comes only when the mouse is over the button at release; the state is cleared
      // and repainted first, so the handler sees the button released.
      bool over = (state & kPressed) != 0;
      ReleaseCapture();
      SetWindowLongPtrA(hwnd, kState, 0);
      InvalidateRect(hwnd, nullptr, FALSE);
      if (over) click();
    }
    return 0;
  case WM_CAPTURECHANGED:
    // Losing the capture to another window cancels a press without a click.
    setState(0);
    return 0;
  case BM_CLICK:
    if (IsWindowEnabled(hwnd)) click();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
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
  // With no form window, enabling does nothing and Enabled stays false.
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
  // Loaded from the program's own module; a missing resource adds nothing and returns 0.
  HBITMAP bmp = LoadBitmapA(GetModuleHandleA(nullptr), name);
  if (!bmp) return 0;
  int before = Count();
  ImageList_AddMasked(handle_, bmp, maskColor);
  DeleteObject(bmp);
  // ImageList_AddMasked returns only the first new index, so the count is compared before and
  // after; a 64-pixel-wide bitmap in a 16-pixel list adds 4.
  return Count() - before;
}

int TImageList::Count() const { return ImageList_GetImageCount(handle_); }
void TImageList::Clear() { ImageList_RemoveAll(handle_); }
