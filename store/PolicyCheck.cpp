#include "PolicyCheck.h"

#include "Exceptions.h"
#include "HVRegistry.h"
#include "Paths.h"
#include "PasswordStore.h"
#include "PolicyStore.h"
#include "Strings.h"
#include "SystemErrors.h"

#include <windows.h>

#include <set>

const char kWrittenKey[] = "Written";
// Sorts before "Mode", so that a cut inside Config that spares the password
// spares the record too.
const char kSavedUsersValue[] = "Last Saved Users";

namespace {
const char kTextHive[] = "WINE REGISTRY";

// The number of users now in the open hive (subkeys of Users).
DWORD UserKeyCount() {
  HKEY users;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UsersKeyName.c_str(), 0, KEY_READ, &users) != ERROR_SUCCESS)
    return 0;
  DWORD count = 0;
  if (RegQueryInfoKeyA(users, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    count = 0;
  RegCloseKey(users);
  return count;
}

// The record under key (relative to the hive's root): whether it is there, and its count.
bool ReadRecord(const std::string &key, DWORD &count) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (HiveKeyName + "\\" + key).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, size = sizeof count;
  LONG rc = RegQueryValueExA(k, kSavedUsersValue, nullptr, &type, reinterpret_cast<BYTE *>(&count), &size);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS) return false;
  if (type != REG_DWORD || size != sizeof count) count = 0xFFFFFFFFu; // matches no count
  return true;
}

bool IsTextHive(const std::string &bytes) { return bytes.compare(0, sizeof kTextHive - 1, kTextHive) == 0; }

// A text hive without the keys' times and without the keys that hold no
// value (which reading creates), with the names of its users apart: a user
// is listed by its key alone, which the text names only on its own while it
// has no subkey.
std::string ValuesOfTextHive(const std::string &bytes) {
  const std::string usersKey = "[Users\\\\";
  std::string out, header, body;
  std::set<std::string> users;
  auto flush = [&] {
    if (!body.empty()) out += header + body;
    body.clear();
  };
  size_t pos = 0;
  bool inKey = false;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      flush();
      inKey = true;
      header = line.substr(0, line.rfind(']') + 1) + "\n";
      if (header.compare(0, usersKey.size(), usersKey) == 0) {
        size_t nameEnd = header.find_first_of("\\]", usersKey.size());
        users.insert(UpperCaseAZ(header.substr(usersKey.size(), nameEnd - usersKey.size())));
      }
    } else if (!inKey) {
      out += line + "\n";
    } else if (!line.empty() && line.compare(0, 6, "#time=") != 0) {
      body += line + "\n";
    }
  }
  flush();
  for (const std::string &u : users) out += "user " + u + "\n";
  return out;
}

bool SameBytesAs(const std::string &file, const std::string &bytes) {
  std::string other;
  return ReadWholeFile(file, other) && other == bytes;
}
} // namespace

bool ReadWholeFile(const std::string &file, std::string &bytes) {
  HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char buf[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, buf, sizeof buf, &got, nullptr) != 0) && got > 0) bytes.append(buf, got);
  CloseHandle(h);
  return ok;
}

bool SameHiveAsFile(const std::string &a, const std::string &b) {
  std::string ba, bb;
  if (!ReadWholeFile(a, ba) || !ReadWholeFile(b, bb) || !IsTextHive(ba) || !IsTextHive(bb)) return false;
  return ba == bb || ValuesOfTextHive(ba) == ValuesOfTextHive(bb);
}

void WriteSaveRecord() {
  DWORD users = UserKeyCount();
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  for (const char *key : {kConfigKey, kWrittenKey}) {
    reg.CloseKey(); // the next path is not below this key
    reg.OpenKey(HiveKeyName + "\\" + key, true);
    reg.WriteInteger(kSavedUsersValue, static_cast<int>(users));
  }
}

std::string PolicyDamage(const std::string &file) {
  std::string bytes;
  // A text hive ends with a complete line; one that does not was cut short.
  if (ReadWholeFile(file, bytes) && IsTextHive(bytes) && bytes.back() != '\n')
    return "it ends in the middle of a line, so it was cut short";
  DWORD first = 0, last = 0;
  bool hasFirst = ReadRecord(kConfigKey, first), hasLast = ReadRecord(kWrittenKey, last);
  if (!hasFirst && !hasLast) return std::string(); // written by an earlier version
  if (!hasLast) return "it ends before the end that its last save wrote, so it was cut short";
  if (!hasFirst || first != last)
    return "its beginning and its end were not written by the same save";
  DWORD users = UserKeyCount();
  if (users != first)
    return Format("it holds %lu users, but its last save wrote %lu", static_cast<unsigned long>(users),
                  static_cast<unsigned long>(first));
  return std::string();
}

std::string KeepDamagedFile(const std::string &file) {
  std::string bytes;
  if (!ReadWholeFile(file, bytes))
    throw Exception(Format("\"%s\" could not be read: %s.", file.c_str(),
                           SystemErrorText(GetLastError()).c_str()));
  std::string ext = ExtractFileExt(file);
  std::string stem = file.substr(0, file.size() - ext.size());
  for (int n = 0; n < 100; ++n) {
    std::string copy = n == 0 ? stem + ".bad" : Format("%s.b%02d", stem.c_str(), n);
    if (FileExists(copy)) {
      if (SameBytesAs(copy, bytes)) return copy;
      continue;
    }
    if (!CopyFileA(file.c_str(), copy.c_str(), TRUE))
      throw Exception(Format("No copy of \"%s\" could be kept in \"%s\": %s.", file.c_str(), copy.c_str(),
                             SystemErrorText(GetLastError()).c_str()));
    return copy;
  }
  throw Exception(Format("No copy of \"%s\" could be kept: a hundred copies are there already.", file.c_str()));
}
