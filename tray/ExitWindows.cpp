#include "ExitWindows.h"

namespace {
void EnableShutdownPrivilege() {
  HANDLE token;
  // Windows 95 has no tokens: the call fails there and nothing is needed.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &tp.Privileges[0].Luid))
    AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
  CloseHandle(token);
}
} // namespace

BOOL SystemExitWindows(UINT flags) {
  if (flags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF)) EnableShutdownPrivilege();
  return ExitWindowsEx(flags, 0);
}

TExitWindowsFunc ExitWindowsCall = SystemExitWindows;
