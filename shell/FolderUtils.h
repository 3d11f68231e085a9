#pragma once
// Path and folder routines shared by the three programs.
#include <string>

// Appends "\" to a non-empty path that does not end in one.
std::string AddBackslash(const std::string &path);

// GetWindowsDirectory (at most 255 characters) with AddBackslash; empty when
// the call fails.
std::string WindowsDirectory();
