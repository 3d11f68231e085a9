/*
 * Keeps one tooltip control per THints, made by the first successful Add and owned by the
 * control's top-level window. Each control is registered with it as a tool named by the control's
 * handle.
 */
#include "Hints.h"

#include "LaterCalls.h"

#include <commctrl.h>

namespace {
// Add and Text must both build the tool this way to name the same tool: keyed by the control's
// handle under its parent, with TTF_SUBCLASS letting the tooltip watch the control's mouse.
TTTOOLINFOA ToolFor(HWND control, char *text) {
  TTTOOLINFOA ti{};
  ti.cbSize = TTTOOLINFOA_V1_SIZE;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = GetParent(control);
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  ti.lpszText = text;
  return ti;
}
} // namespace

THints::~THints() {
  if (tip_) DestroyWindow(tip_);
}

void THints::Add(HWND control, const std::string &text) {
  if (!control) return;
  if (!tip_)
    tip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           RootWindow(control), nullptr, nullptr, nullptr);
  if (!tip_) return; // no hints is no reason to stop
  // lpszText is a non-const pointer, so the caller's string is not passed directly.
  std::string copy = text;
  TTTOOLINFOA ti = ToolFor(control, &copy[0]);
  SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

std::string THints::Text(HWND control) const {
  if (!tip_) return std::string();
  char buf[512] = "";
  TTTOOLINFOA ti = ToolFor(control, buf);
  SendMessageA(tip_, TTM_GETTEXTA, sizeof buf, reinterpret_cast<LPARAM>(&ti));
  return buf;
}
