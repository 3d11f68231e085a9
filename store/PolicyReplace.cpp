#include "PolicyReplace.h"

#include "LaterCalls.h"
#include "Paths.h"
#include "Strings.h"

#include <windows.h>

namespace {
bool ReplaceAside(const std::string &fresh, const std::string &target) {
  std::string aside = AsideFileName(target);
  // Only a file is replaced (a folder would be renamed aside whole).
  if (PathExists(target) && !FileExists(target)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // A copy left from a replace that had finished but for its last step.
  if (FileExists(aside) && FileExists(target)) DeleteAnyFile(aside);
  bool hadTarget = FileExists(target);
  if (hadTarget && !MoveFileA(target.c_str(), aside.c_str())) return false;
  if (!MoveFileA(fresh.c_str(), target.c_str())) {
    DWORD code = GetLastError();
    if (hadTarget) MoveFileA(aside.c_str(), target.c_str());
    SetLastError(code);
    return false;
  }
  if (hadTarget) DeleteAnyFile(aside); // a leftover is cleared at the next start
  return true;
}
} // namespace

std::string AsideFileName(const std::string &target) {
  std::string ext = ExtractFileExt(target);
  return target.substr(0, target.size() - ext.size()) + ".old";
}

bool ReplaceFileWith(const std::string &fresh, const std::string &target) {
  // Windows 95's RegSaveKey makes every copy read-only, hidden and system,
  // which would stop each rename and the delete below.
  ClearBlockingAttributes(fresh);
  if (FileExists(target)) ClearBlockingAttributes(target);
  using TMoveFileEx = BOOL(WINAPI *)(LPCSTR, LPCSTR, DWORD);
  if (auto moveEx = LaterCallAs<TMoveFileEx>("kernel32.dll", "MoveFileExA")) {
    if (moveEx(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
  }
  return ReplaceAside(fresh, target);
}

void RecoverAsideFile(const std::string &target) {
  std::string aside = AsideFileName(target);
  if (!FileExists(aside)) return;
  if (FileExists(target)) {
    DeleteAnyFile(aside);
  } else if (!PathExists(target)) {
    ClearBlockingAttributes(aside);
    MoveFileA(aside.c_str(), target.c_str());
  }
}
