#include "TraySupport.h"

#include <commctrl.h>

#include <cstring>
#include <fstream>
#include <thread>

bool StartOn(TProcess &p, const std::string &commandLine, const std::string &folder,
             const std::string &desktop) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  std::string desk = desktop;
  if (!desk.empty()) si.lpDesktop = &desk[0];
  std::string cmd = commandLine;
  return CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &p.pi) != FALSE;
}

namespace {
bool HasClass(HWND w, const char *name) {
  char cls[64] = "";
  GetClassNameA(w, cls, sizeof cls);
  return std::strcmp(cls, name) == 0;
}

BOOL CALLBACK CollectIcons(HWND w, LPARAM lp) {
  if (!HasClass(w, "__winex11_standalone_tray")) return TRUE;
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (HasClass(c, "__winex11_tray_icon") && IsWindowVisible(c))
      reinterpret_cast<std::vector<HWND> *>(lp)->push_back(c);
  return TRUE;
}

std::vector<HWND> StandaloneIconWindows() {
  std::vector<HWND> icons;
  EnumWindows(CollectIcons, reinterpret_cast<LPARAM>(&icons));
  return icons;
}

struct TTipSearch {
  HWND bar;
  int tips;
};

BOOL CALLBACK CountTips(HWND w, LPARAM lp) {
  auto &s = *reinterpret_cast<TTipSearch *>(lp);
  if (GetWindow(w, GW_OWNER) == s.bar && HasClass(w, TOOLTIPS_CLASSA)) ++s.tips;
  return TRUE;
}
} // namespace

int StandaloneTrayIcons() { return static_cast<int>(StandaloneIconWindows().size()); }

bool OnlyTrayIcon(POINT &centre) {
  auto icons = StandaloneIconWindows();
  RECT r{};
  if (icons.size() == 1) {
    GetWindowRect(icons[0], &r);
    centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    return true;
  }
  HWND bar = FindWindowA("Shell_TrayWnd", nullptr);
  if (!icons.empty() || !bar || !IsWindowVisible(bar)) return false;
  TTipSearch s{bar, 0};
  EnumWindows(CountTips, reinterpret_cast<LPARAM>(&s));
  if (s.tips != 1) return false;
  GetWindowRect(bar, &r);
  int side = r.bottom - r.top;
  centre = {r.right - side / 2, r.top + side / 2};
  return true;
}

bool InMenuMode(DWORD threadId) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(threadId, &info) && (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) != 0;
}

bool RunOnDesktop(const std::string &desktop, const std::function<void()> &fn) {
  bool attached = false;
  std::thread t([&] {
    HDESK d = OpenDesktopA(desktop.c_str(), 0, FALSE, GENERIC_ALL);
    attached = d && SetThreadDesktop(d);
    if (attached) fn();
    if (d) CloseDesktop(d);
  });
  t.join();
  return attached;
}

namespace {
BOOL CALLBACK CountWindows(HWND, LPARAM lp) {
  ++*reinterpret_cast<int *>(lp);
  return TRUE;
}
} // namespace

bool WaitForDesktop(const std::string &desktop, unsigned timeoutMs) {
  // The desktop can be opened as soon as its explorer has created it, but its
  // desktop window comes later. A thread that attaches in between finds no
  // desktop window and makes Wine start a second explorer for it, which takes
  // the size registered for the name, or the whole screen. Listing the
  // desktop's windows attaches nothing; its first top-level window comes
  // after the desktop window.
  DWORD end = GetTickCount() + Patience(timeoutMs);
  for (;;) {
    if (HDESK d = OpenDesktopA(desktop.c_str(), 0, FALSE, GENERIC_ALL)) {
      int windows = 0;
      EnumDesktopWindows(d, CountWindows, reinterpret_cast<LPARAM>(&windows));
      CloseDesktop(d);
      if (windows > 0) return true;
    }
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
    Sleep(50);
  }
}

bool StartOnNewDesktop(TProcess &p, const std::string &desktop, int width, int height,
                       const std::string &commandLine, const std::string &folder, unsigned timeoutMs) {
  // Any explorer that Wine starts for this desktop gives it this size.
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Explorer\\Desktops", 0, nullptr, 0,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  LONG set = RegSetValueExA(key, desktop.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(size.c_str()),
                            static_cast<DWORD>(size.size() + 1));
  RegCloseKey(key);
  return set == ERROR_SUCCESS &&
         p.Start("explorer.exe /desktop=" + desktop + "," + size + " " + commandLine, folder) &&
         WaitForDesktop(desktop, timeoutMs);
}

void ClickAt(int x, int y, bool right) {
  SetCursorPos(x, y);
  // Each button event carries the point itself: a pointer move that another
  // program on the shared display makes in between does not carry the click
  // elsewhere.
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  INPUT in[2] = {};
  for (INPUT &i : in) {
    i.type = INPUT_MOUSE;
    i.mi.dx = (x * 65536 + cx - 1) / cx;
    i.mi.dy = (y * 65536 + cy - 1) / cy;
  }
  DWORD at = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[0].mi.dwFlags = at | (right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
  in[1].mi.dwFlags = at | (right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
  SendInput(2, in, sizeof(INPUT));
}

void PressKey(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

std::vector<std::string> ReadLines(const std::string &path) {
  std::vector<std::string> lines;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) lines.push_back(line);
  return lines;
}
