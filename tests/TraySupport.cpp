#include "TraySupport.h"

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
BOOL CALLBACK CountIcons(HWND w, LPARAM lp) {
  char cls[64] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (std::strcmp(cls, "__winex11_standalone_tray") != 0) return TRUE;
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    GetClassNameA(c, cls, sizeof cls);
    if (std::strcmp(cls, "__winex11_tray_icon") == 0 && IsWindowVisible(c)) ++*reinterpret_cast<int *>(lp);
  }
  return TRUE;
}
} // namespace

int StandaloneTrayIcons() {
  int n = 0;
  EnumWindows(CountIcons, reinterpret_cast<LPARAM>(&n));
  return n;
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
  DWORD end = GetTickCount() + timeoutMs;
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
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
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
