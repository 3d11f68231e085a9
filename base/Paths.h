#pragma once
// Paths of the machine and of the running program, and whether a path names
// a file or a folder: what every layer asks, the store included.
#include <string>

// Appends "\" to a non-empty path that does not end in one.
std::string AddBackslash(const std::string &path);

// GetWindowsDirectory (at most 255 characters) with AddBackslash; empty when
// the call fails.
std::string WindowsDirectory();

// The running program's file as GetModuleFileName reports it, and its folder
// with a trailing "\".
std::string ProgramPath();
std::string ProgramFolder();

// path names an existing file (not a folder), an existing folder, or
// anything that exists.
bool FileExists(const std::string &path);
bool FolderExists(const std::string &path);
bool PathExists(const std::string &path);

// The name the user logged on to Windows with (GetUserName); empty when the
// call fails, as on a machine where nobody logged on.
std::string LogonUserName();
