/*
 * Looks up functions at run time, with a set of names that tests can mark as missing. LongPathName
 * and EnableProcessPrivilege are built on that lookup. LongPathName falls back to resolving a path
 * part by part with FindFirstFileA. The missing set is a function-local static, made on first use.
 */
#include "LaterCalls.h"

#include "Paths.h"

#include <set>

namespace {
std::set<std::string> &Missing() {
  static std::set<std::string> names;
  return names;
}
} // namespace

FARPROC LaterCall(const char *dll, const char *name) {
  const std::set<std::string> &missing = Missing();
  if (missing.count("*") || missing.count(name)) return nullptr;
  HMODULE module = GetModuleHandleA(dll);
  if (!module) module = LoadLibraryA(dll); // kept for the run, as an import would be
  return module ? GetProcAddress(module, name) : nullptr;
}

void PretendCallMissing(const char *name, bool missing) {
  if (missing)
    Missing().insert(name);
  else
    Missing().erase(name);
}

namespace {
// The length of the root part that is kept as given: "C:\", "\\server\share\".
size_t RootLength(const std::string &path) {
  // "C:\x" gives 3 and "C:x" gives 2.
  if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 && path[2] == '\\' ? 3 : 2;
  // For "\\srv\share\a" the server ends at index 5 and the share's backslash at 11, so the root is
  // the first 12 characters.
  if (path.compare(0, 2, "\\\\") == 0) {
    size_t server = path.find('\\', 2);
    if (server == std::string::npos) return path.size();
    size_t share = path.find('\\', server + 1);
    return share == std::string::npos ? path.size() : share + 1;
  }
  // A single leading backslash keeps just itself; a relative path keeps nothing.
  return path.compare(0, 1, "\\") == 0 ? 1 : 0;
}

std::string LongPathByFind(const std::string &path) {
  // A wildcard would let FindFirstFileA match some other entry, so such paths give no answer.
  if (path.empty() || path.find_first_of("*?") != std::string::npos) return "";
  if (!PathExists(path)) return "";
  size_t pos = RootLength(path);
  std::string out = path.substr(0, pos);
  while (pos < path.size()) {
    size_t end = path.find('\\', pos);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(pos, end - pos);
    if (part.empty() || part == "." || part == "..") {
      out += part; // names no entry of its own
    } else {
      WIN32_FIND_DATAA found;
      // out already holds the resolved prefix, so each lookup searches the folder found so far and
      // takes the name as listed there.
      HANDLE h = FindFirstFileA((out + part).c_str(), &found);
      if (h == INVALID_HANDLE_VALUE) return "";
      FindClose(h);
      out += found.cFileName;
    }
    // A separator is written only where the input had one, so a trailing backslash survives.
    if (end < path.size()) out += '\\';
    pos = end + 1;
  }
  return out;
}
} // namespace

std::string LongPathName(const std::string &path) {
  using TGetLongPathName = DWORD(WINAPI *)(LPCSTR, LPSTR, DWORD);
  auto getLong = LaterCallAs<TGetLongPathName>("kernel32.dll", "GetLongPathNameA");
  if (!getLong) return LongPathByFind(path);
  // Sized without a buffer, the call returns the length including the terminator. Filled, it
  // returns the length without it, so a result not below the buffer size means the answer did not
  // fit.
  DWORD n = getLong(path.c_str(), nullptr, 0);
  if (n == 0) return "";
  std::string buf(n, '\0');
  n = getLong(path.c_str(), &buf[0], n);
  if (n == 0 || n >= buf.size()) return "";
  buf.resize(n);
  return buf;
}

bool EnableProcessPrivilege(const char *name) {
  using TOpenToken = BOOL(WINAPI *)(HANDLE, DWORD, PHANDLE);
  using TLookup = BOOL(WINAPI *)(LPCSTR, LPCSTR, PLUID);
  using TAdjust = BOOL(WINAPI *)(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, PDWORD);
  auto openToken = LaterCallAs<TOpenToken>("advapi32.dll", "OpenProcessToken");
  auto lookup = LaterCallAs<TLookup>("advapi32.dll", "LookupPrivilegeValueA");
  auto adjust = LaterCallAs<TAdjust>("advapi32.dll", "AdjustTokenPrivileges");
  if (!openToken || !lookup || !adjust) return false;
  HANDLE token = nullptr;
  if (!openToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool ok = lookup(nullptr, name, &tp.Privileges[0].Luid) &&
            adjust(token, FALSE, &tp, sizeof tp, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return ok;
}
