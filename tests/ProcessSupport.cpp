/*
 * Runs the built programs and inspects their windows from tests. TProcess starts a process with
 * CreateProcessA and keeps its handles, killing and closing them when it is destroyed. The window
 * helpers walk top-level windows with EnumWindows, passing a search record through the LPARAM. The
 * waiting helpers poll against GetTickCount deadlines stretched by Patience.
 */
#include "ProcessSupport.h"

#include <algorithm>

bool TProcess::Start(const std::string &commandLine, const std::string &folder) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  // CreateProcessA may write into its command-line buffer, so it gets a modifiable copy.
  std::string cmd = commandLine;
  return CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi) != FALSE;
}

bool TProcess::WaitExit(DWORD ms, DWORD *code) {
  // A process that was never started has a null handle and counts as already exited; code is left
  // untouched.
  if (!pi.hProcess) return true;
  if (WaitForSingleObject(pi.hProcess, Patience(ms)) != WAIT_OBJECT_0) return false;
  if (code) GetExitCodeProcess(pi.hProcess, code);
  return true;
}

void TProcess::Kill() {
  // Only a process that is still running is terminated, with exit code 99. It is then waited on
  // for up to 5 seconds so the destructor closes handles of a finished process.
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
  // The caption must match exactly. A pid of 0 or an empty class accepts any.
  if (s.caption == text && (s.cls.empty() || s.cls == cls)) s.found.push_back(w);
  return TRUE;
}

BOOL CALLBACK VisitAll(HWND w, LPARAM lp) {
  auto &s = *reinterpret_cast<std::pair<DWORD, std::vector<HWND>> *>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == s.first) s.second.push_back(w);
  return TRUE;
}

// Every top-level window of process pid.
std::vector<HWND> FindWindowsOf(DWORD pid) {
  std::pair<DWORD, std::vector<HWND>> s{pid, {}};
  EnumWindows(VisitAll, reinterpret_cast<LPARAM>(&s));
  return s.second;
}
} // namespace

std::vector<HWND> FindWindows(DWORD pid, const std::string &caption, const std::string &cls,
                              bool visibleOnly) {
  Search s{pid, caption, cls, visibleOnly, {}};
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND WaitForWindow(DWORD pid, const std::string &caption, const std::string &cls, DWORD timeoutMs) {
  DWORD end = GetTickCount() + Patience(timeoutMs);
  for (;;) {
    auto w = FindWindows(pid, caption, cls);
    if (!w.empty()) return w.front();
    // The signed difference survives a GetTickCount wrap. For example, end 5 and now 0xFFFFFFF0
    // gives 21, so the wait goes on.
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return nullptr;
    Sleep(20);
  }
}

std::string WindowsOf(DWORD pid) {
  std::string out;
  for (HWND w : FindWindowsOf(pid)) {
    char text[512] = "", cls[256] = "";
    GetWindowTextA(w, text, sizeof text);
    GetClassNameA(w, cls, sizeof cls);
    out += std::string("\n  \"") + text + "\" (" + cls + (IsWindowVisible(w) ? "" : ", hidden") + ")";
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char t[256] = "";
      // A 2-second timeout keeps a hung child from stalling the failure message.
      SendMessageTimeoutA(c, WM_GETTEXT, sizeof t, reinterpret_cast<LPARAM>(t), SMTO_ABORTIFHUNG, 2000, nullptr);
      if (*t) out += std::string(" [") + t + "]";
    }
  }
  return out.empty() ? " none" : out;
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
  // Takes the element at size/2 after sorting, so for 4 timings it is the third smallest. An empty
  // list gives 0.
  return v.empty() ? 0 : v[v.size() / 2];
}

bool NextUntilFinish(HWND next, HWND finish, DWORD timeoutMs) {
  DWORD end = GetTickCount() + Patience(timeoutMs);
  // Next is clicked only while it is enabled, and each click is bounded to 10 seconds.
  while (!IsWindowEnabled(finish) && static_cast<LONG>(end - GetTickCount()) > 0) {
    DWORD_PTR r;
    if (IsWindowEnabled(next)) SendMessageTimeoutA(next, BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &r);
    Sleep(20);
  }
  return IsWindowEnabled(finish) != FALSE;
}
