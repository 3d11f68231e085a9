#pragma once
// Deleting a file at the next start of Windows: a "NUL=" line under
// "[rename]" in wininit.ini, which Windows 95 works through once while it
// starts, before long file names are available.
#include <string>

// <Windows folder>\wininit.ini.
std::string WinInitFileName();

// The short (8.3) form of an existing path; path itself when the file is gone
// or has no short form.
std::string ShortFileName(const std::string &path);

// Schedules path for deletion: the line "NUL=<short name of path>" goes
// directly under the file's first "[rename]" header (blanks around it and the
// case of A-Z do not matter), above the lines already there; with no header,
// a new one and the line go at the end. Every other line stays as it was. The
// file is written beside itself first and then put in its place, so a failed
// write leaves the old one whole. A read-only file is left as it is. A
// hidden or system file keeps those attributes. The same line already under
// the header is not added again. False when the line did not reach the file;
// why then gets the reason ("the file is read-only").
bool DeleteFileAtRestart(const std::string &path, std::string *why = nullptr);
