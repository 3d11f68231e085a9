/*
 * Records each notification-area call while still making it, and watches for this process's popup
 * menu on a thread of its own. The recorder swaps TTrayIcon::NotifyIcon for a wrapper in its
 * constructor and puts the saved function back in its destructor, so nested recorders must end in
 * reverse order. The watcher thread polls for the menu window, copies its rectangle, item texts
 * and check marks into the shared TMenuSeen, sets seen, then posts the keys. Its destructor joins,
 * so a watcher must end before the TMenuSeen it writes.
 */
#include "TrayTestSupport.h"

#include "ProcessSupport.h"

TNotifyRecorder::TNotifyRecorder() : saved_(TTrayIcon::NotifyIcon) {
  // The saved function runs first, so the recorded result is the real one; the structure is copied
  // into the record, so later changes by the caller leave it as it was.
  TTrayIcon::NotifyIcon = [this](DWORD message, NOTIFYICONDATAA *data) {
    BOOL r = saved_(message, data);
    calls.push_back({message, *data, r});
    return r;
  };
}

TNotifyRecorder::~TNotifyRecorder() { TTrayIcon::NotifyIcon = saved_; }

std::vector<DWORD> TNotifyRecorder::Messages() const {
  std::vector<DWORD> m;
  for (auto &c : calls) m.push_back(c.message);
  return m;
}

HWND OwnPopupMenuWindow() {
  // "#32768" is the window class of popup menus; when several match, only the first is returned.
  auto w = FindWindows(GetCurrentProcessId(), "", "#32768");
  return w.empty() ? nullptr : w.front();
}

TMenuWatcher::TMenuWatcher(TMenuSeen &seen, std::vector<WORD> keys)
    : thread_([&seen, keys] {
        HWND w = nullptr;
        // Comparing the signed difference keeps the deadline test right even when GetTickCount
        // wraps past its maximum.
        DWORD end = GetTickCount() + Patience(10000);
        while (!(w = OwnPopupMenuWindow()) && static_cast<LONG>(end - GetTickCount()) > 0) Sleep(10);
        if (!w) return;
        Sleep(100);
        GetWindowRect(w, &seen.rect);
        // A null menu handle skips the loop, so texts stay empty while seen is still set.
        HMENU m = reinterpret_cast<HMENU>(SendMessageA(w, MN_GETHMENU, 0, 0));
        for (int i = 0; m && i < GetMenuItemCount(m); ++i) {
          char text[256] = "";
          MENUITEMINFOA mi{};
          mi.cbSize = sizeof mi;
          mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
          mi.dwTypeData = text;
          mi.cch = sizeof text;
          GetMenuItemInfoA(m, static_cast<UINT>(i), TRUE, &mi);
          // texts and checked grow together, one entry per item by position.
          seen.texts.push_back(mi.fType & MFT_SEPARATOR ? "-" : text);
          seen.checked.push_back((mi.fState & MFS_CHECKED) != 0);
        }
        // seen is set only after both lists are filled; the keys go afterwards, so the lists show
        // the menu before any key acted on it.
        seen.seen = true;
        for (WORD k : keys) {
          PostMessageA(w, WM_KEYDOWN, k, 0);
          // The high bits of lParam mark the message as a release of a key that was down.
          PostMessageA(w, WM_KEYUP, k, 0xC0000000);
          Sleep(100);
        }
      }) {}

TMenuWatcher::~TMenuWatcher() {
  // This waits for the thread: up to the menu wait, plus 100 ms per key once a menu was found.
  if (thread_.joinable()) thread_.join();
}
