/*
 * Thin wrappers over ANSI Win32 calls that return paths as std::string, or answers as bools, with
 * AddBackslash giving folders their trailing separator.
 */
#include "Paths.h"

#include "Strings.h"

#include <windows.h>

std::string AddBackslash(const std::string &path) {
  // An empty path stays empty, so it never turns into a lone backslash.
  if (path.empty() || path.back() == '\\') return path;
  return path + "\\";
}

std::string WindowsDirectory() {
  char buf[256] = "";
  GetWindowsDirectoryA(buf, 255);
  return AddBackslash(buf);
}

std::string ProgramPath() {
  char path[MAX_PATH + 1] = "";
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

std::string ProgramFolder() { return AddBackslash(ExtractFilePath(ProgramPath())); }

bool FileExists(const std::string &path) {
  DWORD a = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES comes back for a missing path and for any other failure, so a path
  // that cannot be queried reads as absent.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::string &path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool FolderExists(const std::string &path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string LogonUserName() {
  char name[257] = "";
  DWORD size = sizeof name;
  return GetUserNameA(name, &size) ? name : "";
}

namespace {
constexpr DWORD kBlocking = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
}

bool ClearBlockingAttributes(const std::string &path) {
  DWORD a = GetFileAttributesA(path.c_str());
  // A missing path, a folder, or a file with none of the three attributes counts as success, with
  // nothing changed.
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) || !(a & kBlocking)) return true;
  DWORD rest = a & ~kBlocking;
  // A file left with no other attribute is given FILE_ATTRIBUTE_NORMAL, the value that stands for
  // none.
  return SetFileAttributesA(path.c_str(), rest ? rest : FILE_ATTRIBUTE_NORMAL) != FALSE;
}

bool DeleteAnyFile(const std::string &path) {
  // The result is ignored: DeleteFileA's failure is what reports a file that is still there.
  ClearBlockingAttributes(path);
  return DeleteFileA(path.c_str()) != FALSE;
}
