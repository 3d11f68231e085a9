/*
 * Sets up the about box. OnInit binds the labels, button and shapes, colours the shapes, and makes
 * a large bold font for the two labels and a 32 by 32 icon for the button. OnMessage paints those
 * two labels navy on a transparent background. The destructor frees the font and icon that OnInit
 * made. The button, Enter and Esc all close the box with mrOk.
 */
#include "About2.h"

#include "Application.h"
#include "Dialogs.h"
#include "resource.h"

namespace {
const COLORREF kNavy = RGB(0, 0, 128);
const COLORREF kYellow = RGB(255, 255, 0);
const COLORREF kTeal = RGB(0, 128, 128);
} // namespace

TAboutBox::TAboutBox(TForm *owner) : TForm(IDD_ABOUTBOX, owner) {}

// Both handles stay null unless OnInit ran, so the checks skip anything that was never made.
TAboutBox::~TAboutBox() {
  if (bigFont_) DeleteObject(bigFont_);
  if (glyph_) DestroyIcon(glyph_);
}

void TAboutBox::OnInit() {
  SetClientSize(326, 193);
  ProductName.Attach(*this, IDC_ABOUT_PRODUCTNAME);
  Version.Attach(*this, IDC_ABOUT_VERSION);
  BitBtn1.Attach(*this, IDC_ABOUT_BITBTN1);
  Shape1.Attach(*this, IDC_ABOUT_SHAPE1);
  Shape2.Attach(*this, IDC_ABOUT_SHAPE2);
  Shape3.Attach(*this, IDC_ABOUT_SHAPE3);
  BitBtn1.OnClick = [this] { SetModalResult(mrOk); };
  Shape1.SetBrushColor(kYellow);
  Shape2.SetBrushColor(kNavy);
  Shape3.SetBrushColor(kTeal);

  LOGFONTA lf{};
  // A negative height asks for a character height of 24 pixels rather than a cell height.
  lf.lfHeight = -24;
  lf.lfWeight = FW_BOLD;
  lstrcpyA(lf.lfFaceName, "MS Sans Serif");
  bigFont_ = CreateFontIndirectA(&lf);
  for (TLabel *l : {&ProductName, &Version})
    SendMessageA(l->Handle, WM_SETFONT, reinterpret_cast<WPARAM>(bigFont_), 0);

  glyph_ = static_cast<HICON>(LoadImageA(Application->Instance(), MAKEINTRESOURCEA(IDI_QUORV),
                                         IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
  SendMessageA(BitBtn1.Handle, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(glyph_));
  ::SetFocus(BitBtn1.Handle);
}

void TAboutBox::FormCreate() { SetCaption("About " + Application->Title()); }

bool TAboutBox::OnCommand(int code, int id, HWND control) {
  // Esc presses the button, and so does Enter: the dialog sends IDOK for it
  // whichever control has the focus.
  if (id == IDCANCEL || id == IDOK) {
    SetModalResult(mrOk);
    return true;
  }
  return false;
}

bool TAboutBox::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR &result) {
  if (msg == WM_CTLCOLORSTATIC) {
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control != ProductName.Handle && control != Version.Handle) return false;
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, kNavy);
    SetBkMode(dc, TRANSPARENT);
    // The button-face system brush fills behind the text; it belongs to the system, so it must not
    // be deleted.
    result = reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    return true;
  }
  return false;
}
