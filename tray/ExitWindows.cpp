#include "ExitWindows.h"

#include "LaterCalls.h"

BOOL SystemExitWindows(UINT flags) {
  if (flags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF)) EnableProcessPrivilege(SE_SHUTDOWN_NAME);
  return ExitWindowsEx(flags, 0);
}

TExitWindowsFunc ExitWindowsCall = SystemExitWindows;
