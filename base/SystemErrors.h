#pragma once
// Sentences for the codes that Win32 calls fail with.
#include <string>

// The system's own text for a Win32 error code (GetLastError, a registry
// call's result), trimmed; empty when the system has none.
std::string SystemMessage(unsigned long code);

// What a result of ShellExecute of 32 or less means. Those results are the
// shell's own: several share their numbers with unrelated system errors (31,
// no program for the file, is also "a device is not functioning").
std::string ShellExecuteMessage(long long result);
