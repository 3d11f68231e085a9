#include "LeftOvers.h"

#include "Exceptions.h"
#include "HVRegistry.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "Strings.h"

#include <windows.h>

#include <algorithm>
#include <map>

namespace {
const char kCopyPattern[] = "qvp*.tmp";

std::string Folder() {
  std::string dir = ExtractFilePath(PolicyFileName);
  return dir.empty() ? ".\\" : dir;
}


// One key's values (name folded -> type and data) and subkey names.
struct TKeyContent {
  std::map<std::string, std::pair<DWORD, std::string>> values;
  std::vector<std::string> subkeys; // as the registry names them
};

TKeyContent Read(HKEY key) {
  TKeyContent c;
  std::vector<char> name(16384);
  std::vector<BYTE> data(1 << 16);
  for (DWORD i = 0;; ++i) {
    DWORD nameLen = static_cast<DWORD>(name.size()), dataLen = static_cast<DWORD>(data.size()), type = 0;
    LONG rc = RegEnumValueA(key, i, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen);
    if (rc == ERROR_MORE_DATA) {
      data.resize(dataLen + 1);
      --i;
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    c.values[UpperCaseAZ(std::string(name.data(), nameLen))] = {
        type, std::string(reinterpret_cast<char *>(data.data()), dataLen)};
  }
  for (DWORD i = 0;; ++i) {
    DWORD len = static_cast<DWORD>(name.size());
    if (RegEnumKeyExA(key, i, name.data(), &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    c.subkeys.emplace_back(name.data(), len);
  }
  return c;
}

// Whether two keys hold the same values and subkeys, all the way down.
bool SameContent(HKEY a, HKEY b) {
  TKeyContent ca = Read(a), cb = Read(b);
  if (ca.values != cb.values || ca.subkeys.size() != cb.subkeys.size()) return false;
  std::map<std::string, std::string> bNames;
  for (const std::string &n : cb.subkeys) bNames[UpperCaseAZ(n)] = n;
  for (const std::string &n : ca.subkeys) {
    auto it = bNames.find(UpperCaseAZ(n));
    if (it == bNames.end()) return false;
    HKEY sa, sb;
    if (RegOpenKeyExA(a, n.c_str(), 0, KEY_READ, &sa) != ERROR_SUCCESS) return false;
    if (RegOpenKeyExA(b, it->second.c_str(), 0, KEY_READ, &sb) != ERROR_SUCCESS) {
      RegCloseKey(sa);
      return false;
    }
    bool same = SameContent(sa, sb);
    RegCloseKey(sa);
    RegCloseKey(sb);
    if (!same) return false;
  }
  return true;
}

// A hive file loaded for a look, under a key of its own; unloaded at the end.
class TLookAt {
public:
  TLookAt(const std::string &file, const std::string &as) : name_(as) {
    reg_.SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg_.KeyExists(name_)) {
      reg_.UnLoadKey(name_);
      reg_.DeleteKey(name_);
    }
    loaded_ = GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES &&
              reg_.LoadKey(name_, file) == ERROR_SUCCESS;
    if (loaded_ && RegOpenKeyExA(HKEY_LOCAL_MACHINE, name_.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS)
      key_ = nullptr;
  }
  ~TLookAt() {
    if (key_) RegCloseKey(key_);
    if (loaded_) reg_.UnLoadKey(name_);
    if (reg_.KeyExists(name_)) reg_.DeleteKey(name_); // what a failed load leaves
  }
  TLookAt(const TLookAt &) = delete;
  TLookAt &operator=(const TLookAt &) = delete;
  HKEY Key() const { return key_; }

private:
  THVRegistry reg_;
  std::string name_;
  bool loaded_ = false;
  HKEY key_ = nullptr;
};

// Whether the hive file copy holds what the policy file holds.
bool SameAsPolicyFile(HKEY content) {
  TLookAt file(PolicyFileName, HiveKeyName + "-File");
  if (!file.Key()) return false;
  return SameContent(content, file.Key());
}

// A new name for a kept copy beside the policy file.
std::string NewCopyName() {
  char buf[MAX_PATH + 16] = "";
  if (!GetTempFileNameA(Folder().c_str(), "qvp", 0, buf))
    throw Exception(Format("No copy can be kept in \"%s\": %s.", Folder().c_str(), SystemErrorText(GetLastError()).c_str()));
  DeleteFileA(buf); // the save refuses an existing file on Windows
  return buf;
}
} // namespace

std::string PolicyFolderProblem() {
  char buf[MAX_PATH + 16] = "";
  std::string dir = Folder();
  if (!GetTempFileNameA(dir.c_str(), "qvw", 0, buf))
    return Format("No file can be made in the folder \"%s\": %s.", dir.c_str(), SystemErrorText(GetLastError()).c_str());
  if (!DeleteFileA(buf))
    return Format("A file made in the folder \"%s\" cannot be removed again: %s.", dir.c_str(),
                  SystemErrorText(GetLastError()).c_str());
  return std::string();
}

std::string KeepLeftOverKey() {
  if (PolicyLoaded || SystemWritesLoadedHives()) return std::string();
  HKEY left;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, HiveKeyName.c_str(), 0, KEY_READ, &left) != ERROR_SUCCESS)
    return std::string();
  bool same = SameAsPolicyFile(left);
  TKeyContent top = Read(left);
  RegCloseKey(left);
  if (same || (top.values.empty() && top.subkeys.empty())) return std::string();
  std::string copy = NewCopyName();
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  LONG rc = reg.SaveKey(HiveKeyName, copy);
  if (rc != ERROR_SUCCESS)
    throw Exception(Format("The changes of a Quorvane session that did not end properly could not be "
                           "kept beside \"%s\": %s.",
                           PolicyFileName.c_str(), SystemErrorText(static_cast<unsigned long>(rc)).c_str()));
  return copy;
}

std::vector<std::string> KeptPolicyCopies() {
  std::vector<std::pair<ULONGLONG, std::string>> found;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((Folder() + kCopyPattern).c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      ULONGLONG t = (ULONGLONG(fd.ftLastWriteTime.dwHighDateTime) << 32) | fd.ftLastWriteTime.dwLowDateTime;
      found.emplace_back(t, Folder() + fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  std::sort(found.begin(), found.end(), [](auto &a, auto &b) { return a.first > b.first; });
  std::vector<std::string> differing;
  for (auto &f : found) {
    bool keep;
    {
      TLookAt copy(f.second, HiveKeyName + "-Copy");
      // One that is no hive holds nothing to keep; one that is the file again neither.
      keep = copy.Key() && !SameAsPolicyFile(copy.Key());
    }
    if (keep)
      differing.push_back(f.second);
    else
      DeleteAnyFile(f.second);
  }
  return differing;
}

bool UseKeptCopy(const std::string &copy) { return ReplacePolicyFileWith(copy); }

std::string KeptCopyTime(const std::string &copy) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(copy.c_str(), &fd); // Windows 95 has no GetFileAttributesEx
  if (h == INVALID_HANDLE_VALUE) return std::string();
  FindClose(h);
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&fd.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &st))
    return std::string();
  return Format("%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                st.wSecond);
}
