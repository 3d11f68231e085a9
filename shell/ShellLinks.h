#pragma once
// Shortcut files (.lnk) written and read through the shell's link object.
// COM must be initialised on the calling thread; every object lives for one call.
#include <windows.h>

#include <string>

// Writes linkFile, a shortcut to target with the given description and, when
// iconFile is not empty, the first icon of iconFile. Arguments, working folder,
// hot key and show command keep the shell's defaults. The result is the COM
// result code: success when the file was written. A target, icon file or
// shortcut path too long for a Windows path writes nothing and gives
// HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE).
HRESULT CreateShortcutFile(const std::string &target, const std::string &linkFile,
                           const std::string &description, const std::string &iconFile);

// The target of the shortcut linkFile in its short (8.3) form, resolved with
// ownerWnd as the owner of any window the shell shows while it looks for a
// moved target. target is empty when the file cannot be loaded or resolved, is
// no shortcut, or its path does not fit a Windows path.
void GetShortcutTarget(HWND ownerWnd, const std::string &linkFile, std::string &target);

// The system's sentence for a failed call's result code, as " (...)" without
// its final period, or nothing when the system has none.
std::string ComErrorReason(HRESULT hr);
