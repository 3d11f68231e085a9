/*
 * Polls the thread every 40 ms for visible standard dialog boxes with the caption given and hands
 * each one not yet driven to Drive. Two window properties carry state between ticks: one stamps
 * when a dialog was first seen, the other marks it as driven so later ticks skip it. The
 * constructor makes the driver the active one and the destructor clears that, so only the latest
 * driver answers.
 */
#include "DialogDriver.h"

#include <cstdlib>

namespace {
TDialogDriver *active = nullptr;
const char kDrivenProp[] = "QvDriven";
const char kSeenProp[] = "QvSeen";

struct TFind {
  std::string caption;
  std::vector<HWND> found;
};

BOOL CALLBACK FindDialog(HWND w, LPARAM lp) {
  auto *f = reinterpret_cast<TFind *>(lp);
  char cls[32] = "", text[256] = "";
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, text, sizeof text);
  // The driven mark skips a dialog that has been answered but has not closed yet.
  if (IsWindowVisible(w) && std::string(cls) == "#32770" && f->caption == text &&
      !GetPropA(w, kDrivenProp))
    f->found.push_back(w);
  return TRUE;
}

std::string TextOf(HWND w) {
  int n = static_cast<int>(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0));
  // The extra byte holds the terminator that WM_GETTEXT writes, and the resize trims the string to
  // the count it copied.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = static_cast<int>(SendMessageA(w, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(&s[0])));
  s.resize(static_cast<size_t>(n));
  return s;
}
} // namespace

TDialogDriver::TDialogDriver(const std::string &caption, std::vector<Step> steps)
    : caption_(caption), steps_(std::move(steps)) {
  active = this;
  // With no window, SetTimer picks a fresh id. Tick runs from any message loop on this thread,
  // including a modal dialog's own loop.
  timer_ = SetTimer(nullptr, 0, 40, Tick);
}

TDialogDriver::~TDialogDriver() {
  KillTimer(nullptr, timer_);
  if (active == this) active = nullptr;
}

void CALLBACK TDialogDriver::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (!active) return;
  TFind f{active->caption_, {}};
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&f));
  // QV_DRIVER_DELAY_MS leaves each dialog on the screen a while, for a screenshot.
  static const DWORD delay = [] {
    char v[16] = "";
    return GetEnvironmentVariableA("QV_DRIVER_DELAY_MS", v, sizeof v) ? strtoul(v, nullptr, 10) : 0ul;
  }();
  for (HWND w : f.found) {
    auto seen = reinterpret_cast<DWORD_PTR>(GetPropA(w, kSeenProp));
    if (!seen) {
      // OR-ing in 1 keeps the stamp nonzero, so a tick count of 0 still reads as seen.
      SetPropA(w, kSeenProp, reinterpret_cast<HANDLE>(static_cast<DWORD_PTR>(GetTickCount()) | 1));
      if (delay) continue;
    } else if (GetTickCount() - static_cast<DWORD>(seen) < delay) {
      continue;
    }
    active->Drive(w);
  }
}

void TDialogDriver::Drive(HWND dialog) {
  // The dialog is marked before the press is posted, so it is not answered twice while it closes.
  SetPropA(dialog, kDrivenProp, reinterpret_cast<HANDLE>(1));
  Shown s;
  s.caption = caption_;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(c);
    s.texts[id] = TextOf(c);
    s.styles[id] = GetWindowLongA(c, GWL_STYLE);
    char cls[32] = "";
    GetClassNameA(c, cls, sizeof cls);
    if (lstrcmpiA(cls, "Edit") == 0)
      s.passwordChars[id] = static_cast<int>(SendMessageA(c, EM_GETPASSWORDCHAR, 0, 0));
  }
  HWND focus = GetFocus();
  s.focus = focus && IsChild(dialog, focus) ? GetDlgCtrlID(focus) : 0;
  Step step;
  if (next_ < steps_.size()) {
    step = steps_[next_++];
  } else {
    s.unexpected = true;
    step.press = IDCANCEL;
  }
  shown.push_back(s);
  for (auto &t : step.texts)
    SendMessageA(GetDlgItem(dialog, t.first), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.second.c_str()));
  if (step.act) step.act(dialog);
  switch (step.press) {
  case kCloseBox:
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    break;
  case kEscape:
  case kEnter: {
    // Keys reach the dialog through its message loop, as typed ones do.
    HWND target = focus && IsChild(dialog, focus) ? focus : dialog;
    WPARAM key = step.press == kEscape ? VK_ESCAPE : VK_RETURN;
    PostMessageA(target, WM_KEYDOWN, key, 1);
    // For WM_KEYUP, lParam has a repeat count of 1 and the previous-state and transition bits set.
    PostMessageA(target, WM_KEYUP, key, 0xC0000001);
    break;
  }
  default:
    PostMessageA(GetDlgItem(dialog, step.press), BM_CLICK, 0, 0);
  }
}
