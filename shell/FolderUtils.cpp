#include "FolderUtils.h"

std::string AddBackslash(const std::string &path) {
  if (path.empty() || path.back() == '\\') return path;
  return path + "\\";
}

#include <windows.h>

std::string WindowsDirectory() {
  char buf[256] = "";
  GetWindowsDirectoryA(buf, 255);
  return AddBackslash(buf);
}
