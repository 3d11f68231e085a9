/*
 * Puts one icon in the notification area and routes its mouse messages through a hidden tool
 * window whose callback hands every message to HandleMessage. SetActive adds or deletes the icon.
 * SetIcon and SetToolTip rebuild the record through FillIconData and tell the shell only while the
 * icon is active. The single record data_ is shared by add, modify and delete, and every shell
 * call goes through the static NotifyIcon.
 */
#include "TrayIcon.h"

#include "Application.h"
#include "DeferredCalls.h"
#include "HiddenWindow.h"
#include "PopupMenu.h"

#include <cstring>

// Replaceable as a whole; ShowInTray, UpdateInTray and RemoveFromTray all call through it.
TTrayIcon::TNotifyIconFunc TTrayIcon::NotifyIcon = [](DWORD message, NOTIFYICONDATAA *data) {
  return Deferred::Shell_NotifyIconA(message, data);
};

namespace {
const char kWindowClass[] = "TTrayIconWindow";
}

// A hidden top-level window, not a message-only one: a shell that starts
// again announces itself with "TaskbarCreated" to top-level windows only,
// and the icon must then be added again.
TTrayIcon::TTrayIcon()
    : taskbarCreated_(RegisterWindowMessageA("TaskbarCreated")),
      owner_(std::make_unique<THiddenWindow>(
          kWindowClass, THiddenWindow::ToolWindow,
          [this](UINT msg, WPARAM wParam, LPARAM lParam, LRESULT &result) {
            result = HandleMessage(msg, wParam, lParam);
            // HandleMessage already falls back on DefWindowProcA, so every message counts as
            // handled here.
            return true;
          })),
      window_(owner_->Handle()) {}

TTrayIcon::~TTrayIcon() {
  // Deleting reuses data_ as last filled, so the same window and uID 0 name the icon.
  if (active_) RemoveFromTray();
}

void TTrayIcon::SetActive(bool value) {
  // Setting the current value again sends nothing to the shell.
  if (value == active_) return;
  active_ = value;
  if (value)
    ShowInTray();
  else
    RemoveFromTray();
}

void TTrayIcon::SetIcon(const TIcon &value) {
  if (&value == &icon_) return;
  icon_.Assign(value);
  UpdateInTray();
}

void TTrayIcon::SetToolTip(const std::string &value) {
  // A 70-character tip keeps its first 62, so FillIconData's copy always fits the field.
  tip_ = value.size() > kMaxTip ? value.substr(0, kMaxTip) : value;
  UpdateInTray();
}

void TTrayIcon::FillIconData() {
  data_ = NOTIFYICONDATAA{};
  // The first form of the record, in this build's word size (its tip field
  // holds 64 characters).
  data_.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data_.hWnd = window_;
  data_.uID = 0;
  data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data_.uCallbackMessage = WM_TRAYICONEVENT;
  data_.hIcon = icon_.Handle();
  static_assert(kMaxTip < 64, "the tip must fit the first form's tip field");
  // Copies the terminating NUL too: at most 63 bytes, which the static_assert keeps inside the
  // field.
  std::memcpy(data_.szTip, tip_.c_str(), tip_.size() + 1);
}

bool TTrayIcon::ShowInTray() {
  FillIconData();
  bool ok = NotifyIcon(NIM_ADD, &data_) != FALSE;
  // For an empty tip, a posted WM_TRAYREAPPLYTIP later runs SetToolTip, which sends the record
  // again as NIM_MODIFY.
  if (tip_.empty()) PostMessageA(window_, WM_TRAYREAPPLYTIP, 0, 0);
  return ok;
}

bool TTrayIcon::UpdateInTray() {
  FillIconData();
  // While inactive the record is still refreshed, but the shell is not told.
  if (!active_) return true;
  return NotifyIcon(NIM_MODIFY, &data_) != FALSE;
}

bool TTrayIcon::RemoveFromTray() { return NotifyIcon(NIM_DELETE, &data_) != FALSE; }

void TTrayIcon::PopupAtCursor() {
  POINT p{};
  GetCursorPos(&p);
  if (PopupMenu) {
    if (Application) {
      // The application window comes to the front and pending messages run before the menu opens.
      SetForegroundWindow(Application->Handle());
      Application->ProcessMessages();
    }
    PopupMenu->Popup(p.x, p.y);
  }
  if (OnRightClick) OnRightClick(*this, mbRight, 0, p.x, p.y);
}

LRESULT TTrayIcon::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // RegisterWindowMessageA gives 0 on failure; the second test keeps message 0 from being taken
  // for it.
  if (msg == taskbarCreated_ && msg != 0) {
    // The new shell knows no icon of ours.
    if (active_) ShowInTray();
    return 0;
  }
  switch (msg) {
  case WM_TRAYREAPPLYTIP:
    SetToolTip(tip_);
    return 0;
  case WM_TRAYICONEVENT:
    // In this callback form the shell puts the mouse message in lParam.
    switch (static_cast<UINT>(lParam)) {
    case WM_LBUTTONUP:
      if (OnClick) OnClick(*this);
      break;
    case WM_LBUTTONDBLCLK:
      if (OnDblClick) OnDblClick(*this);
      break;
    case WM_RBUTTONUP:
      PopupAtCursor();
      break;
    }
    return 0;
  }
  return DefWindowProcA(window_, msg, wParam, lParam);
}
