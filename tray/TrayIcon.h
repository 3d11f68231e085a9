#pragma once
// TTrayIcon: one icon in the notification area. A hidden window of its own
// receives the icon's mouse messages; a left-button release raises OnClick, a
// double click OnDblClick, a right-button release pops up PopupMenu at the
// cursor and then raises OnRightClick. When the shell starts again, an active
// icon is added again.
#include "Icon.h"

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <memory>
#include <string>

class THiddenWindow;
class TPopupMenu;

// The shell's callback message for the icon, and the component's own request
// to send the tip again.
constexpr UINT WM_TRAYICONEVENT = WM_USER + 1;
constexpr UINT WM_TRAYREAPPLYTIP = WM_USER + 2;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TShiftState = unsigned; // no keys: 0

class TTrayIcon {
public:
  using TNotifyEvent = std::function<void(TTrayIcon &sender)>;
  using TMouseEvent =
      std::function<void(TTrayIcon &sender, TMouseButton button, TShiftState shift, int x, int y)>;
  // Every call to the shell goes through here; a test may watch the calls.
  using TNotifyIconFunc = std::function<BOOL(DWORD message, NOTIFYICONDATAA *data)>;
  static TNotifyIconFunc NotifyIcon;

  // The longest tip: the record's tip field holds 64 characters.
  static constexpr size_t kMaxTip = 62;

  TTrayIcon();
  ~TTrayIcon();
  TTrayIcon(const TTrayIcon &) = delete;
  TTrayIcon &operator=(const TTrayIcon &) = delete;

  bool Active() const { return active_; }
  void SetActive(bool value);
  // Only a form designer shows the icon while designing; there is none here,
  // so this does nothing.
  bool ShowDesigning() const { return false; }
  void SetShowDesigning(bool) {}
  // The picture object itself: changing it sends nothing to the shell.
  TIcon &Icon() { return icon_; }
  // A copy of value; the shown icon follows at once while Active.
  void SetIcon(const TIcon &value);
  const std::string &ToolTip() const { return tip_; }
  // Cut to kMaxTip characters.
  void SetToolTip(const std::string &value);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnRightClick;
  TPopupMenu *PopupMenu = nullptr; // not owned; must outlive the icon's clicks

  HWND CallbackWindow() const { return window_; }
  const NOTIFYICONDATAA &IconData() const { return data_; }

  void FillIconData();
  bool ShowInTray();
  bool UpdateInTray();
  bool RemoveFromTray();
  void PopupAtCursor();

private:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  NOTIFYICONDATAA data_{};
  TIcon icon_;
  std::string tip_;
  UINT taskbarCreated_;
  std::unique_ptr<THiddenWindow> owner_;
  HWND window_ = nullptr;
  bool active_ = false;
};
