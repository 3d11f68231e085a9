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

bool WaitForDesktop(const std::string &desktop, unsigned timeoutMs) {
  DWORD end = GetTickCount() + timeoutMs;
  for (;;) {
    HDESK d = OpenDesktopA(desktop.c_str(), 0, FALSE, GENERIC_ALL);
    if (d) {
      CloseDesktop(d);
      return true;
    }
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
    Sleep(50);
  }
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
