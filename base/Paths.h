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

// Takes the read-only, hidden and system attributes off an existing file,
// where they would stop a delete, a rename or a replace (Windows 95's
// RegSaveKey gives every file it writes all three); its other attributes
// stay. False when the file has them and they could not be taken off.
bool ClearBlockingAttributes(const std::string &path);
// Deletes a file whatever those attributes; false (GetLastError set) when it
// is still there.
bool DeleteAnyFile(const std::string &path);
