#include "ProcessSupport.h"

#include <algorithm>

bool TProcess::Start(const std::string &commandLine, const std::string &folder) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  std::string cmd = commandLine;
  return CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi) != FALSE;
}

bool TProcess::WaitExit(DWORD ms, DWORD *code) {
  if (!pi.hProcess) return true;
  if (WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0) return false;
  if (code) GetExitCodeProcess(pi.hProcess, code);
  return true;
}

void TProcess::Kill() {
  if (pi.hProcess && WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 99);
    WaitForSingleObject(pi.hProcess, 5000);
  }
}

TProcess::~TProcess() {
  Kill();
  if (pi.hProcess) CloseHandle(pi.hProcess);
  if (pi.hThread) CloseHandle(pi.hThread);
}

namespace {
struct Search {
  DWORD pid;
  std::string caption, cls;
  bool visibleOnly;
  std::vector<HWND> found;
};

BOOL CALLBACK Visit(HWND w, LPARAM lp) {
  Search &s = *reinterpret_cast<Search *>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (s.pid && pid != s.pid) return TRUE;
  if (s.visibleOnly && !IsWindowVisible(w)) return TRUE;
  char text[512] = "", cls[256] = "";
  GetWindowTextA(w, text, sizeof text);
  GetClassNameA(w, cls, sizeof cls);
  if (s.caption == text && (s.cls.empty() || s.cls == cls)) s.found.push_back(w);
  return TRUE;
}
} // namespace

std::vector<HWND> FindWindows(DWORD pid, const std::string &caption, const std::string &cls,
                              bool visibleOnly) {
  Search s{pid, caption, cls, visibleOnly, {}};
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND WaitForWindow(DWORD pid, const std::string &caption, const std::string &cls, DWORD timeoutMs) {
  DWORD end = GetTickCount() + timeoutMs;
  for (;;) {
    auto w = FindWindows(pid, caption, cls);
    if (!w.empty()) return w.front();
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return nullptr;
    Sleep(20);
  }
}

std::string ChildText(HWND window, int id) {
  char buf[2048] = "";
  SendDlgItemMessageA(window, id, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  return buf;
}

double Seconds() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

bool NextUntilFinish(HWND next, HWND finish, DWORD timeoutMs) {
  DWORD end = GetTickCount() + timeoutMs;
  while (!IsWindowEnabled(finish) && static_cast<LONG>(end - GetTickCount()) > 0) {
    DWORD_PTR r;
    if (IsWindowEnabled(next)) SendMessageTimeoutA(next, BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &r);
    Sleep(20);
  }
  return IsWindowEnabled(finish) != FALSE;
}
