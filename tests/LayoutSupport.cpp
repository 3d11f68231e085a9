/*
 * Measures a window and its descendant controls, then checks the results against the window's
 * design. Measure records the client size, screen origin and extended style, and for each control
 * its size, text, class and style. For each control it also records two FitText layouts of the
 * text: wrapped at the control's width, and on one unbroken line. ExpectEveryTextFits compares
 * those layouts with each control's size by rules chosen per class. ExpectFigures compares the
 * client area, or a control's size, with design figures within a slack.
 */
#include "LayoutSupport.h"

#include "Controls.h"

#include <gtest/gtest.h>

namespace {
std::string TextOf(HWND w) {
  // Text longer than the buffer comes back cut at 511 characters.
  char buf[512] = "";
  GetWindowTextA(w, buf, sizeof buf);
  return buf;
}
} // namespace

TTextFit FitText(HWND control, const std::string &text, int width, bool wrap) {
  HDC dc = GetDC(control);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  // When wrapping, DT_CALCRECT breaks lines at the given width. Unwrapped, the zero-width
  // rectangle grows to the text's one-line width.
  RECT r{0, 0, wrap ? width : 0, 0};
  DrawTextA(dc, text.c_str(), -1, &r,
            DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  // Lines are the text's height divided by a line's height: 39 pixels at a 13-pixel font gives 3.
  // A zero font height is taken as 1 to avoid dividing by zero.
  return {r.bottom / (tm.tmHeight ? tm.tmHeight : 1), r.right, r.bottom};
}

TWindowSeen Measure(HWND w) {
  TWindowSeen s;
  s.seen = true;
  RECT r;
  GetClientRect(w, &r);
  s.client = {r.right, r.bottom};
  GetWindowRect(w, &r);
  s.origin = {r.left, r.top};
  s.exStyle = GetWindowLongA(w, GWL_EXSTYLE);
  // EnumChildWindows visits every descendant, not just direct children, so controls inside pages
  // are measured too.
  EnumChildWindows(
      w,
      [](HWND c, LPARAM p) CALLBACK -> BOOL {
        auto &seen = *reinterpret_cast<TWindowSeen *>(p);
        RECT cr;
        GetWindowRect(c, &cr);
        char cls[64] = "";
        GetClassNameA(c, cls, sizeof cls);
        int id = GetDlgCtrlID(c);
        // Pages are dialogs of their own; their ids could clash with nothing
        // but another page's, and those are unique.
        if (lstrcmpA(cls, "#32770") == 0 || seen.controls.count(id)) return TRUE;
        std::string text = TextOf(c);
        int width = cr.right - cr.left;
        seen.controls[id] = {{width, cr.bottom - cr.top}, text, cls, GetWindowLongA(c, GWL_STYLE),
                             FitText(c, text, width, true), FitText(c, text, 0, false)};
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s;
}

void ExpectEveryTextFits(const TWindowSeen &w, const char *window) {
  for (const auto &[id, c] : w.controls) {
    if (c.text.empty()) continue;
    SCOPED_TRACE(std::string(window) + ": \"" + c.text + "\"");
    if (c.cls == "Static" && (c.style & SS_TYPEMASK) == SS_LEFT) {
      const TTextFit &f = c.wrapped;
      EXPECT_LE(f.height, c.size.cy) << f.lines << " lines in a label of " << c.size.cx << " x "
                                     << c.size.cy;
    } else if (c.cls == TSpeedButton::ClassName) {
      // A tool button needs its one-line text plus 4 pixels.
      EXPECT_LE(c.oneLine.width + 4, c.size.cx) << "in a tool button " << c.size.cx << " wide";
    } else if (c.cls == "Button" && (c.style & BS_TYPEMASK) != BS_OWNERDRAW) {
      const TTextFit &f = c.oneLine;
      LONG type = c.style & BS_TYPEMASK;
      bool box = type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_AUTORADIOBUTTON;
      // The check mark and its gap take 13 + 4 pixels; a push button's edges 2 x 3.
      EXPECT_LE(f.width + (box ? 17 : 6), c.size.cx) << "in a control " << c.size.cx << " wide";
    }
  }
}

void ExpectFigures(const TWindowSeen &w, const std::vector<TFigure> &figures) {
  ASSERT_TRUE(w.seen);
  for (const TFigure &f : figures) {
    SCOPED_TRACE(f.what);
    // id 0 means the window's client area; any other id must be a measured control, or the figure
    // fails.
    SIZE s = w.client;
    if (f.id) {
      auto it = w.controls.find(f.id);
      ASSERT_NE(w.controls.end(), it);
      s = it->second.size;
    }
    EXPECT_NEAR(f.width, s.cx, f.slack);
    EXPECT_NEAR(f.height, s.cy, f.slack);
  }
}

