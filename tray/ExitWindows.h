#pragma once
// Every log-off and shutdown request of the tray agent goes through
// ExitWindowsCall, so that a test can stand in for Windows.
#include <windows.h>

#include <functional>

using TExitWindowsFunc = std::function<BOOL(UINT flags)>;
extern TExitWindowsFunc ExitWindowsCall;

// ExitWindowsEx(flags, 0); a shutdown first enables the right to shut down,
// which systems with user accounts require.
BOOL SystemExitWindows(UINT flags);
