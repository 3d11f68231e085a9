#pragma once
// In-process helpers of the tray agent's tests: a record of the calls to the
// shell's notification area, and a watcher for popup menus.
#include "TrayIcon.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// Records every Shell_NotifyIcon call of TTrayIcon (and still makes it).
class TNotifyRecorder {
public:
  struct Call {
    DWORD message;
    NOTIFYICONDATAA data;
    BOOL result;
    std::string Tip() const { return data.szTip; }
  };
  TNotifyRecorder();
  ~TNotifyRecorder();
  std::vector<Call> calls;
  std::vector<DWORD> Messages() const;

private:
  TTrayIcon::TNotifyIconFunc saved_;
};

// What a watcher saw of the popup menu of this process.
struct TMenuSeen {
  std::atomic<bool> seen{false};
  RECT rect{};
  std::vector<std::string> texts; // separators as "-"
  std::vector<bool> checked;
};

// A thread that waits (up to 10 s) for this process's popup menu, reads it,
// then sends it the keys one after another.
class TMenuWatcher {
public:
  TMenuWatcher(TMenuSeen &seen, std::vector<WORD> keys);
  ~TMenuWatcher();

private:
  std::thread thread_;
};

// The visible popup menu window of this process, or nullptr.
HWND OwnPopupMenuWindow();
