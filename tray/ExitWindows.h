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

// How long a log-off that Windows has taken may go unconfirmed before it is
// taken as refused.
extern UINT LogOffWaitMs;

// Logs off a user who may not stay, and sees that the session ends: a log-off
// that Windows refuses, or that a program of the session stops, or that is
// still unconfirmed after LogOffWaitMs, is followed by a forced shutdown.
// Returns unless Windows ends the agent first.
void LogOffForGood();
