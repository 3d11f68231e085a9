/*
 * TRegistry wraps the Win32 registry calls around one open key handle (current_) under a root key.
 * StripSlash and BaseKey resolve every path: a leading backslash starts from the root, and any
 * other path starts from the open key, or from the root when none is open. OpenKey replaces the
 * open key only after the new one has opened, and CloseKey flushes the handle first when LazyWrite
 * is off. Successful writes, CreateKey and deletions bump one process-wide counter that
 * RegistryChangeCount reports. The hive calls try to enable the backup and restore privileges
 * first, and SaveKey follows Windows 95 rules while PretendWindows95HiveSaves is on.
 */
#include "Registry.h"

#include "Exceptions.h"
#include "LaterCalls.h"
#include "Paths.h"
#include "Strings.h"

#include <vector>

namespace {
// Only successful changes increment this, and it is never reset, so a caller compares two
// readings; as an unsigned long it wraps to zero past its maximum.
unsigned long changeCount = 0;
// Set only by PretendWindows95HiveSaves and read only by SaveKey.
bool windows95Saves = false;
const char kFailedCreate[] = "Failed to create key %s";
const char kFailedSet[] = "Failed to set data for '%s'";
const char kFailedGet[] = "Failed to get data for '%s'";
const char kInvalidType[] = "Invalid data type for '%s'";

// Any other raw type, such as REG_MULTI_SZ, maps to Unknown, which ReadStringWhole then rejects as
// an invalid type.
TRegDataType TypeOf(DWORD t) {
  switch (t) {
  case REG_SZ: return TRegDataType::String;
  case REG_EXPAND_SZ: return TRegDataType::ExpandString;
  case REG_DWORD: return TRegDataType::Integer;
  case REG_BINARY: return TRegDataType::Binary;
  default: return TRegDataType::Unknown;
  }
}
} // namespace

unsigned long RegistryChangeCount() { return changeCount; }

bool EnableHivePrivileges() {
  // Only a success is kept: where the token calls fail (Windows 95) they
  // cost nothing to try again.
  static bool enabled = false;
  if (!enabled)
    enabled = EnableProcessPrivilege(SE_BACKUP_NAME) & EnableProcessPrivilege(SE_RESTORE_NAME);
  return enabled;
}

LONG DeleteKeyTree(HKEY parent, const std::string &key) {
  // An empty name would mean parent itself: never delete on that.
  if (key.empty()) return ERROR_INVALID_PARAMETER;
  HKEY k;
  LONG rc = RegOpenKeyExA(parent, key.c_str(), 0, KEY_ALL_ACCESS, &k);
  if (rc != ERROR_SUCCESS) return rc;
  // Names are collected before anything is deleted, because deleting while enumerating by index
  // would shift the indexes and skip keys.
  std::vector<std::string> children;
  // A name that does not fit makes RegEnumKeyExA fail, which ends the loop just as the end of the
  // list does.
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD len = sizeof name;
    if (RegEnumKeyExA(k, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name, len);
  }
  // The children's results are ignored; a child left behind makes the final RegDeleteKeyA fail,
  // and that code is what the caller sees.
  for (const std::string &c : children) DeleteKeyTree(k, c);
  RegCloseKey(k);
  return RegDeleteKeyA(parent, key.c_str());
}

TRegistry::TRegistry() = default;

TRegistry::~TRegistry() { CloseKey(); }

// Closing first keeps current_ from ever belonging to a different root than root_.
void TRegistry::SetRootKey(HKEY root) {
  CloseKey();
  root_ = root;
}

// Examples: "\Software\X" gives "Software\X" with relative false; "Sub" gives "Sub" with relative
// true; "" stays "" and counts as relative.
std::string TRegistry::StripSlash(const std::string &key, bool &relative) {
  relative = key.empty() || key[0] != '\\';
  return relative ? key : key.substr(1);
}

HKEY TRegistry::BaseKey(bool relative) const {
  return (relative && current_) ? current_ : root_;
}

bool TRegistry::OpenKey(const std::string &key, bool canCreate) {
  bool relative;
  std::string sub = StripSlash(key, relative);
  HKEY k = nullptr;
  LONG rc;
  if (canCreate)
    rc = RegCreateKeyExA(BaseKey(relative), sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_ALL_ACCESS, nullptr, &k, nullptr);
  else
    rc = RegOpenKeyExA(BaseKey(relative), sub.c_str(), 0, KEY_ALL_ACCESS, &k);
  if (rc != ERROR_SUCCESS) return false;
  // Example: after opening "\Software", opening "Acme" gives path_ "Software\Acme"; an absolute
  // key, or a relative one with no key open, sets path_ to sub alone.
  std::string newPath = (relative && current_ && !path_.empty()) ? path_ + "\\" + sub : sub;
  // The new key was opened through BaseKey, which needs the old handle, so the old key is closed
  // only now; path_ was computed before this because CloseKey clears it.
  CloseKey();
  current_ = k;
  path_ = newPath;
  return true;
}

void TRegistry::CloseKey() {
  if (!current_) return;
  if (!LazyWrite) RegFlushKey(current_);
  RegCloseKey(current_);
  current_ = nullptr;
  path_.clear();
}

// Returns true whenever it returns at all, since a failure raises; the new handle is closed at
// once, and the open key stays as it was.
bool TRegistry::CreateKey(const std::string &key) {
  bool relative;
  std::string sub = StripSlash(key, relative);
  HKEY k;
  LONG rc = RegCreateKeyExA(BaseKey(relative), sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &k, nullptr);
  if (rc != ERROR_SUCCESS) throw ERegistryException(Format(kFailedCreate, key.c_str()));
  RegCloseKey(k);
  ++changeCount;
  return true;
}

bool TRegistry::DeleteKey(const std::string &key) {
  bool relative;
  std::string sub = StripSlash(key, relative);
  // "Users\" would name Users itself: refuse rather than guess.
  if (!sub.empty() && sub.back() == '\\') return false;
  // An empty sub, as from "" or "\", makes DeleteKeyTree return ERROR_INVALID_PARAMETER, so
  // DeleteKey returns false.
  if (DeleteKeyTree(BaseKey(relative), sub) != ERROR_SUCCESS) return false;
  ++changeCount;
  return true;
}

bool TRegistry::DeleteValue(const std::string &name) {
  // With no key open it returns false and nothing is counted.
  if (!current_ || RegDeleteValueA(current_, name.c_str()) != ERROR_SUCCESS) return false;
  ++changeCount;
  return true;
}

bool TRegistry::KeyExists(const std::string &key) {
  bool relative;
  std::string sub = StripSlash(key, relative);
  HKEY k;
  // KEY_READ lets a readable but unwritable key count as existing, even where OpenKey, which asks
  // for KEY_ALL_ACCESS, would fail on it.
  if (RegOpenKeyExA(BaseKey(relative), sub.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// A value with zero bytes of data still exists, since its size is 0, not -1.
bool TRegistry::ValueExists(const std::string &name) { return GetDataSize(name) >= 0; }

void TRegistry::WriteString(const std::string &name, const std::string &value) {
  // RegSetValueEx under Wine stores one byte more when the byte after the data
  // is NUL, so the data is passed from a copy followed by a non-NUL sentinel.
  std::vector<char> data(value.begin(), value.end());
  // The sentinel lies outside the size passed below; for an empty value the buffer holds only '#'
  // and the size is 0.
  data.push_back('#');
  // With no key open, ERROR_INVALID_HANDLE stands in for the call's result, so that case raises
  // the same exception as a failed write.
  LONG rc = current_ ? RegSetValueExA(current_, name.c_str(), 0, REG_SZ,
                                      reinterpret_cast<const BYTE *>(data.data()),
                                      static_cast<DWORD>(value.size()))
                     : ERROR_INVALID_HANDLE;
  if (rc != ERROR_SUCCESS) throw ERegistryException(Format(kFailedSet, name.c_str()));
  ++changeCount;
}

void TRegistry::WriteInteger(const std::string &name, int value) {
  // A negative int is stored as its unsigned bit pattern, so -1 is written as 0xFFFFFFFF.
  DWORD v = static_cast<DWORD>(value);
  LONG rc = current_ ? RegSetValueExA(current_, name.c_str(), 0, REG_DWORD,
                                      reinterpret_cast<const BYTE *>(&v), sizeof v)
                     : ERROR_INVALID_HANDLE;
  if (rc != ERROR_SUCCESS) throw ERegistryException(Format(kFailedSet, name.c_str()));
  ++changeCount;
}

int TRegistry::GetDataSize(const std::string &name) {
  if (!current_) return -1;
  DWORD size = 0;
  // With a null data buffer the query only fills in size; for a string this counts any terminating
  // NUL that was stored.
  if (RegQueryValueExA(current_, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
    return -1;
  return static_cast<int>(size);
}

TRegDataType TRegistry::ReadBinaryData(const std::string &name, void *buf, DWORD size) {
  DWORD type = 0;
  // size is used only as the buffer's capacity; a value larger than buf fails with ERROR_MORE_DATA
  // and so raises, and the number of bytes actually read is not returned.
  if (!current_ || RegQueryValueExA(current_, name.c_str(), nullptr, &type,
                                    static_cast<BYTE *>(buf), &size) != ERROR_SUCCESS)
    throw ERegistryException(Format(kFailedGet, name.c_str()), name);
  return TypeOf(type);
}

std::string TRegistry::ReadStringWhole(const std::string &name) {
  // One query into a buffer that holds most texts (a path, a name); only a
  // longer one asks again with its size. A missing value or one without data
  // reads as empty.
  if (!current_) return std::string();
  std::string data(MAX_PATH, '\0');
  DWORD type = 0, size = static_cast<DWORD>(data.size());
  LONG rc = RegQueryValueExA(current_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(&data[0]), &size);
  // ERROR_MORE_DATA leaves the needed byte count in size, so the second query gets a buffer of
  // exactly that length.
  if (rc == ERROR_MORE_DATA) {
    data.assign(size, '\0');
    rc = RegQueryValueExA(current_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(&data[0]), &size);
    // Only a failure of this second query raises; a failure of the first one reads as empty below.
    if (rc != ERROR_SUCCESS) throw ERegistryException(Format(kFailedGet, name.c_str()), name);
  }
  // This comes before the type check, so a missing or empty value of any type returns empty
  // without raising.
  if (rc != ERROR_SUCCESS || size == 0) return std::string();
  TRegDataType t = TypeOf(type);
  if (t != TRegDataType::String && t != TRegDataType::ExpandString)
    throw ERegistryException(Format(kInvalidType, name.c_str()), name);
  // Example: "abc" stored with its NUL gives size 4 and returns "abc\0"; ReadString drops the NUL.
  data.resize(size);
  return data;
}

std::string TRegistry::ReadString(const std::string &name) {
  std::string data = ReadStringWhole(name);
  // Example: data "abc\0def" reads as "abc".
  size_t nul = data.find('\0');
  if (nul != std::string::npos) data.resize(nul);
  return data;
}

namespace {
// The list is cleared first, so with no key open the result is empty; any enumeration failure,
// including the normal end of the list, stops the loop.
template <class Enum> void ListNames(HKEY key, TStringList &list, Enum enumerate) {
  list.Clear();
  if (!key) return;
  std::vector<char> name(16384);
  for (DWORD i = 0;; ++i) {
    DWORD len = static_cast<DWORD>(name.size());
    if (enumerate(key, i, name.data(), &len) != ERROR_SUCCESS) break;
    list.Add(std::string(name.data(), len));
  }
}
} // namespace

void TRegistry::GetKeyNames(TStringList &list) {
  ListNames(current_, list, [](HKEY k, DWORD i, char *n, DWORD *len) {
    return RegEnumKeyExA(k, i, n, len, nullptr, nullptr, nullptr, nullptr);
  });
}

void TRegistry::GetValueNames(TStringList &list) {
  ListNames(current_, list, [](HKEY k, DWORD i, char *n, DWORD *len) {
    return RegEnumValueA(k, i, n, len, nullptr, nullptr, nullptr, nullptr);
  });
}

// The privilege result is not checked, because RegLoadKeyA reports any failure itself; the key is
// always taken under root_, never under the open key.
LONG TRegistry::LoadKey(const std::string &key, const std::string &file) {
  EnableHivePrivileges();
  bool relative;
  std::string sub = StripSlash(key, relative);
  return RegLoadKeyA(root_, sub.c_str(), file.c_str());
}

LONG TRegistry::UnLoadKey(const std::string &key) {
  EnableHivePrivileges();
  bool relative;
  std::string sub = StripSlash(key, relative);
  return RegUnLoadKeyA(root_, sub.c_str());
}

// Unlike LoadKey and UnLoadKey, a relative key here is resolved under the open key through
// BaseKey.
LONG TRegistry::SaveKey(const std::string &key, const std::string &file) {
  EnableHivePrivileges();
  bool relative;
  std::string sub = StripSlash(key, relative);
  HKEY k;
  LONG rc = RegOpenKeyExA(BaseKey(relative), sub.c_str(), 0, KEY_ALL_ACCESS, &k);
  if (rc != ERROR_SUCCESS) return rc;
  // existed is taken before the save, so the cleanup below deletes only a file that this call
  // produced.
  bool existed = PathExists(file);
  if (existed && windows95Saves) {
    RegCloseKey(k);
    return ERROR_ALREADY_EXISTS;
  }
  rc = RegSaveKeyA(k, file.c_str(), nullptr);
  RegCloseKey(k);
  // A refused save still leaves an empty file behind, which later loads reject.
  if (rc != ERROR_SUCCESS && !existed) DeleteFileA(file.c_str());
  // The attributes are applied only after a successful save.
  if (rc == ERROR_SUCCESS && windows95Saves)
    SetFileAttributesA(file.c_str(),
                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  return rc;
}

// Returning the previous setting lets a test restore it afterwards.
bool PretendWindows95HiveSaves(bool on) {
  bool was = windows95Saves;
  windows95Saves = on;
  return was;
}
