/*
 * Builds the full-screen notice window. OnInit attaches the dialog's controls, gives both labels a
 * bold font, sizes them to their text and places everything on a fixed layout under a yellow band.
 * FormCreate then stretches the window over the whole screen and centres the labels and icon
 * across it. The timer enabled in OnInit closes the window when it fires. OnMessage colours the
 * static controls, and the form owns the bold font until its destructor deletes it.
 */
#include "BadUser.h"

#include "Application.h"
#include "Icon.h"
#include "resource.h"

namespace {
const COLORREF kBandColor = RGB(255, 255, 0);

// Gives the window's rectangle in its parent's client coordinates: MapWindowPoints with a count of
// 2 converts both corners, so SetWindowPos can take the result as it is.
RECT Bounds(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(w), reinterpret_cast<POINT *>(&r), 2);
  return r;
}
int Width(HWND w) {
  RECT r = Bounds(w);
  return r.right - r.left;
}
int Left(HWND w) { return Bounds(w).left; }
void SetBounds(HWND w, int x, int y, int cx, int cy) {
  SetWindowPos(w, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}
void SetLeft(HWND w, int x) {
  RECT r = Bounds(w);
  SetWindowPos(w, nullptr, x, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void SetTop(HWND w, int y) {
  RECT r = Bounds(w);
  SetWindowPos(w, nullptr, r.left, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A label sized to its text in its font, at x, y.
void AutoSize(HWND label, HFONT font, int x, int y) {
  // Text longer than 255 characters is cut off and measured short.
  char text[256] = "";
  GetWindowTextA(label, text, sizeof text);
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT only measures. From the zero rectangle, right and bottom become the text's width
  // and height, and DT_NOPREFIX counts an ampersand as a visible character.
  DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  SetBounds(label, x, y, r.right - r.left, r.bottom - r.top);
}
} // namespace

TfrmBadUser::TfrmBadUser() : TForm(IDD_BADUSER) {}

TfrmBadUser::~TfrmBadUser() {
  if (bold_) DeleteObject(bold_);
}

void TfrmBadUser::OnInit() {
  Label2.Attach(*this, IDC_LABEL2);
  Image1.Attach(*this, IDC_IMAGE1);
  Label1.Attach(*this, IDC_LABEL1);
  Shape1.Attach(*this, IDC_SHAPE1);

  SetCaption("Quorvane Security");
  // The layout in pixels, before FormCreate fits it to the screen.
  SetWindowPos(Handle, nullptr, 121, 77, 575, 343, SWP_NOZORDER | SWP_NOACTIVATE);
  Shape1.SetBrushColor(kBandColor);
  // Starting at -10 and made wider than the window keeps the band's ends outside the form.
  SetBounds(Shape1.Handle, -10, 0, 587, 49);
  bold_ = CreateFontA(-13, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "MS Sans Serif");
  // Measuring selects bold_ into its own DC, so this step only decides how the labels draw.
  for (TLabel *l : {&Label1, &Label2})
    SendMessageA(l->Handle, WM_SETFONT, reinterpret_cast<WPARAM>(bold_), FALSE);
  AutoSize(Label2.Handle, bold_, 128, 120);
  AutoSize(Label1.Handle, bold_, 222, 15);
  TIcon picture;
  picture.LoadFromResource(Application->Instance(), IDI_QVTRAY, 32);
  Image1.SetIcon(picture.Handle());
  SetBounds(Image1.Handle, 160, 9, 32, 32);

  Timer1.OnTimer = [this] { Timer1Timer(); };
  Timer1.SetEnabled(true);
}

void TfrmBadUser::FormCreate() {
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  SetWindowPos(Handle, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  SetBounds(Shape1.Handle, -10, 0, width + 100, 49);
  // Centred: a 1024-pixel screen and a 200-pixel label give a left edge of 412.
  SetLeft(Label1.Handle, width / 2 - Width(Label1.Handle) / 2);
  // The icon follows Label1 and stays 65 pixels to its left.
  SetLeft(Image1.Handle, Left(Label1.Handle) - 65);
  SetLeft(Label2.Handle, width / 2 - Width(Label2.Handle) / 2);
  SetTop(Label2.Handle, height / 3);
}

void TfrmBadUser::Timer1Timer() { Close(); }

bool TfrmBadUser::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR &result) {
  // Any other message returns false and gets the default handling.
  if (msg != WM_CTLCOLORSTATIC) return false;
  HWND control = reinterpret_cast<HWND>(lParam);
  HDC dc = reinterpret_cast<HDC>(wParam);
  SetTextColor(dc, RGB(0, 0, 0));
  if (control == Label1.Handle || control == Image1.Handle) {
    // These lie on the band, which shows through them.
    SetBkMode(dc, TRANSPARENT);
    result = reinterpret_cast<INT_PTR>(Shape1.Brush());
    return true;
  }
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  // The system colour brush is owned by Windows and is never deleted here.
  result = reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
  return true;
}
