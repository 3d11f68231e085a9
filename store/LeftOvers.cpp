#include "LeftOvers.h"

#include "Exceptions.h"
#include "HVRegistry.h"
#include "Paths.h"
#include "PasswordStore.h"
#include "PolicyCheck.h"
#include "PolicyStore.h"
#include "Strings.h"

#include <windows.h>

#include <algorithm>
#include <map>

namespace {
const char kCopyPattern[] = "qvp*.tmp";
const char kTempCopyPattern[] = "qvk*.tmp";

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

// Whether a key holds a value, itself or anywhere below it. One that does
// not is what reading a setting creates, and holds nothing to keep.
bool HoldsValues(HKEY key) {
  TKeyContent c = Read(key);
  if (!c.values.empty()) return true;
  for (const std::string &n : c.subkeys) {
    HKEY sub;
    if (RegOpenKeyExA(key, n.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    bool holds = HoldsValues(sub);
    RegCloseKey(sub);
    if (holds) return true;
  }
  return false;
}

// The subkeys of key that hold values, by their folded names.
std::map<std::string, std::string> FilledSubkeys(HKEY key, const std::vector<std::string> &names) {
  std::map<std::string, std::string> filled;
  for (const std::string &n : names) {
    HKEY sub;
    if (RegOpenKeyExA(key, n.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    if (HoldsValues(sub)) filled[UpperCaseAZ(n)] = n;
    RegCloseKey(sub);
  }
  return filled;
}

std::map<std::string, std::string> EverySubkey(const std::vector<std::string> &names) {
  std::map<std::string, std::string> every;
  for (const std::string &n : names) every[UpperCaseAZ(n)] = n;
  return every;
}

// Whether two keys hold the same values, all the way down; keys without
// values make no difference, but for the users' own keys (a user is listed
// by the key alone). depth: of a and b below the hive's root.
bool SameContent(HKEY a, HKEY b, int depth = 0, bool users = false) {
  TKeyContent ca = Read(a), cb = Read(b);
  if (ca.values != cb.values) return false;
  // The hive's own keys (Users among them) count too.
  bool every = users || depth == 0;
  std::map<std::string, std::string> aNames = every ? EverySubkey(ca.subkeys) : FilledSubkeys(a, ca.subkeys);
  std::map<std::string, std::string> bNames = every ? EverySubkey(cb.subkeys) : FilledSubkeys(b, cb.subkeys);
  if (aNames.size() != bNames.size()) return false;
  for (auto &an : aNames) {
    const std::string &n = an.second;
    auto it = bNames.find(an.first);
    if (it == bNames.end()) return false;
    HKEY sa, sb;
    if (RegOpenKeyExA(a, n.c_str(), 0, KEY_READ, &sa) != ERROR_SUCCESS) return false;
    if (RegOpenKeyExA(b, it->second.c_str(), 0, KEY_READ, &sb) != ERROR_SUCCESS) {
      RegCloseKey(sa);
      return false;
    }
    bool same = SameContent(sa, sb, depth + 1, depth == 0 && an.first == "USERS");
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

std::string TempFolder() {
  char buf[MAX_PATH + 1] = "";
  DWORD n = GetTempPathA(sizeof buf, buf);
  return n == 0 || n > MAX_PATH ? std::string() : AddBackslash(buf);
}

// The files of pattern in folder, each with its last write.
void FindCopies(const std::string &folder, const char *pattern,
                std::vector<std::pair<ULONGLONG, std::string>> &found) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + pattern).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    ULONGLONG t = (ULONGLONG(fd.ftLastWriteTime.dwHighDateTime) << 32) | fd.ftLastWriteTime.dwLowDateTime;
    found.emplace_back(t, folder + fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

bool InTempFolder(const std::string &copy) {
  std::string temp = TempFolder();
  return !temp.empty() && SameText(ExtractFilePath(copy), temp);
}

// The subkeys of key below name, by their folded names.
std::map<std::string, std::string> SubkeysOf(HKEY root, const char *name) {
  std::map<std::string, std::string> names;
  HKEY k;
  if (RegOpenKeyExA(root, name, 0, KEY_READ, &k) != ERROR_SUCCESS) return names;
  for (const std::string &n : Read(k).subkeys) names[UpperCaseAZ(n)] = n;
  RegCloseKey(k);
  return names;
}

bool SameKey(HKEY a, const std::string &pathA, HKEY b, const std::string &pathB) {
  HKEY ka = nullptr, kb = nullptr;
  bool hasA = RegOpenKeyExA(a, pathA.c_str(), 0, KEY_READ, &ka) == ERROR_SUCCESS;
  bool hasB = RegOpenKeyExA(b, pathB.c_str(), 0, KEY_READ, &kb) == ERROR_SUCCESS;
  bool same = hasA == hasB && (!hasA || SameContent(ka, kb, 2)); // a user's key, below the root
  if (ka) RegCloseKey(ka);
  if (kb) RegCloseKey(kb);
  return same;
}

// Whether two files' Config keys hold the same, but for what each save
// records of its users (the users are compared apart).
bool SameConfig(HKEY a, HKEY b) {
  HKEY ka = nullptr, kb = nullptr;
  RegOpenKeyExA(a, kConfigKey, 0, KEY_READ, &ka);
  RegOpenKeyExA(b, kConfigKey, 0, KEY_READ, &kb);
  TKeyContent ca, cb;
  if (ka) ca = Read(ka);
  if (kb) cb = Read(kb);
  if (ka) RegCloseKey(ka);
  if (kb) RegCloseKey(kb);
  ca.values.erase(UpperCaseAZ(kSavedUsersValue));
  cb.values.erase(UpperCaseAZ(kSavedUsersValue));
  return ca.values == cb.values && ca.subkeys == cb.subkeys;
}

// "Ann", "Ann and Bob", "Ann, Bob and Carl", at most five names and how many more.
std::string NameList(const std::vector<std::string> &names) {
  const size_t kShown = 5;
  std::string s;
  size_t shown = names.size() > kShown ? kShown - 1 : names.size();
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) s += (i + 1 == names.size() ? " and " : ", ");
    s += "\"" + names[i] + "\"";
  }
  if (shown < names.size()) s += Format(" and %u others", static_cast<unsigned>(names.size() - shown));
  return s;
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
  // Wine's GetTempFileName gives a name also where it could make no file; the
  // file is then made here, for the reason it cannot be.
  if (!FileExists(buf)) {
    HANDLE h = CreateFileA(buf, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      return Format("No file can be made in the folder \"%s\": %s.", dir.c_str(),
                    SystemErrorText(GetLastError()).c_str());
    CloseHandle(h);
  }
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
  FindCopies(Folder(), kCopyPattern, found);
  std::string temp = TempFolder();
  if (!temp.empty()) FindCopies(temp, kTempCopyPattern, found);
  std::sort(found.begin(), found.end(), [](auto &a, auto &b) { return a.first > b.first; });
  std::vector<std::string> differing;
  for (auto &f : found) {
    bool hive, keep;
    {
      TLookAt copy(f.second, HiveKeyName + "-Copy");
      hive = copy.Key() != nullptr;
      // One that is no hive holds nothing to keep; one that is the file again
      // neither, nor one that differs from it only by keys without values
      // (which reading creates).
      keep = hive && !SameHiveAsFile(f.second, PolicyFileName) && !SameAsPolicyFile(copy.Key());
    }
    if (keep)
      differing.push_back(f.second);
    else if (hive || !InTempFolder(f.second)) // the temporary folder is not ours alone
      DeleteAnyFile(f.second);
  }
  return differing;
}

std::string KeptCopyChanges(const std::string &copy) {
  TLookAt kept(copy, HiveKeyName + "-Copy");
  TLookAt file(PolicyFileName, HiveKeyName + "-File");
  if (!kept.Key()) return std::string();
  std::map<std::string, std::string> inCopy = SubkeysOf(kept.Key(), "Users");
  std::map<std::string, std::string> inFile;
  if (file.Key()) inFile = SubkeysOf(file.Key(), "Users");
  std::vector<std::string> added, removed, changed;
  for (auto &u : inCopy) {
    auto it = inFile.find(u.first);
    if (it == inFile.end())
      added.push_back(u.second);
    else if (!SameKey(kept.Key(), "Users\\" + u.second, file.Key(), "Users\\" + it->second))
      changed.push_back(u.second);
  }
  for (auto &u : inFile)
    if (!inCopy.count(u.first)) removed.push_back(u.second);
  std::vector<std::string> parts;
  if (!added.empty()) parts.push_back("add " + NameList(added));
  if (!removed.empty()) parts.push_back("remove " + NameList(removed));
  if (!changed.empty()) parts.push_back("change the settings of " + NameList(changed));
  if (!file.Key() || !SameConfig(kept.Key(), file.Key()))
    parts.push_back("change Quorvane's own settings");
  if (parts.empty()) return std::string();
  std::string s = "Taking them would ";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) s += (i + 1 == parts.size() ? " and " : ", ");
    s += parts[i];
  }
  return s + ".";
}

namespace {
std::string NewNameInTempFolder(const char *prefix) {
  std::string temp = TempFolder();
  char buf[MAX_PATH + 16] = "";
  if (temp.empty() || !GetTempFileNameA(temp.c_str(), prefix, 0, buf)) return std::string();
  DeleteFileA(buf); // the save refuses an existing file on Windows
  return buf;
}
} // namespace

std::string KeptCopyInTempFolder() { return NewNameInTempFolder("qvk"); }
std::string ScratchFileInTempFolder() { return NewNameInTempFolder("qvc"); }

bool UseKeptCopy(const std::string &copy) {
  if (!InTempFolder(copy)) return ReplacePolicyFileWith(copy);
  // Moved across folders (or drives) a file is not replaced in one step: it
  // is copied beside the policy file first.
  std::string beside;
  try {
    beside = NewCopyName();
  } catch (const std::exception &) {
  }
  if (beside.empty() || !CopyFileA(copy.c_str(), beside.c_str(), TRUE)) {
    if (!beside.empty()) DeleteAnyFile(beside);
    return ReplacePolicyFileWith(copy); // a move then, or the reason it fails, naming the file
  }
  if (!ReplacePolicyFileWith(beside)) {
    DeleteAnyFile(beside);
    return false;
  }
  DeleteAnyFile(copy);
  return true;
}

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
