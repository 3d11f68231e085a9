#include "UserSettings.h"

#include "HVRegistry.h"
#include "Paths.h"
#include "PolicyStore.h"

#include <windows.h>

#include <cstring>

const char kProfileListKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ProfileList";
const char kProfileImagePath[] = "ProfileImagePath";

namespace {
const char kDuplicateUser[] = "There is already a user with this name";

bool IsDeviceName(const std::string &name) {
  // "con", "con.txt" and "COM1 " all name the device.
  std::string base = UpperCaseAZ(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}
} // namespace

std::string TUser::KeyPath() const { return UsersKeyName + "\\" + Name; }

std::string CheckUserName(const std::string &name) {
  if (name.empty()) return "Please enter a user name.";
  if (name == "." || name == "..") return "\".\" and \"..\" cannot be user names.";
  if (name.front() == ' ' || name.back() == ' ')
    return "A user name cannot begin or end with a blank.";
  if (name.back() == '.') return "A user name cannot end with a dot.";
  for (unsigned char c : name)
    if (c < 32 || c == 127 || std::string("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos)
      return "A user name cannot contain any of the characters \\ / : * ? \" < > | or control "
             "characters.";
  if (IsDeviceName(name))
    return "\"" + name + "\" is the name of a Windows device and cannot be a user name.";
  // Every setting lies below the user's key; a write beyond the limit would
  // fail long after the user was made.
  size_t deepest = UsersKeyName.size() + 1 + name.size() + 1 + strlen(kAllowedAppsKey);
  if (deepest > kMaxKeyPath)
    return Format("The user name is too long: the user's settings would lie in registry keys of %u "
                  "characters, and Windows takes at most %u.  Please use a name of at most %u "
                  "characters.",
                  static_cast<unsigned>(deepest), static_cast<unsigned>(kMaxKeyPath),
                  static_cast<unsigned>(name.size() - (deepest - kMaxKeyPath)));
  return std::string();
}

TUsers::TUsers() { Load(); }

void TUsers::Load() {
  Clear();
  TStringList names;
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(UsersKeyName, true);
  reg.GetKeyNames(names);
  for (int i = 0; i < names.Count(); ++i) Add(std::make_unique<TUser>(names[i]));
}

TUser *TUsers::FindUser(const std::string &name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i).Name, name)) return &Items(i);
  return nullptr;
}

std::string TUsers::CheckNewUserName(const std::string &name) const {
  if (FindUser(name)) return kDuplicateUser;
  return CheckUserName(name);
}

TUser &TUsers::AddUser(const std::string &name) {
  std::string problem = CheckNewUserName(name);
  if (!problem.empty()) throw Exception(problem);

  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.CreateKey(UsersKeyName + "\\" + name);

  std::string winDir = WindowsDirectory();
  if (!FolderExists(winDir + "Profiles")) CreateDirectoryA((winDir + "Profiles").c_str(), nullptr);
  std::string profileDir = winDir + "Profiles\\" + name;

  reg.OpenKey(std::string(kProfileListKey) + "\\" + name, true);
  reg.WriteString(kProfileImagePath, profileDir);
  reg.CloseKey();

  if (!FolderExists(profileDir)) CreateDirectoryA(profileDir.c_str(), nullptr);
  std::string userDat = profileDir + "\\user.dat";
  if (!PathExists(userDat)) {
    reg.SetRootKey(HKEY_USERS);
    reg.SaveKey(".Default", userDat); // leaves no empty file when it fails
  }
  return Add(std::make_unique<TUser>(name));
}

std::string TUser::GetProfileImagePath() const {
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(std::string(kProfileListKey) + "\\" + Name, true);
  return reg.ReadString(kProfileImagePath);
}

void TUsers::RemoveUser(std::string name) {
  {
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // An empty name would delete the whole Users key or profile list.
    if (!name.empty()) {
      reg.DeleteKey(UsersKeyName + "\\" + name);
      reg.DeleteKey(std::string(kProfileListKey) + "\\" + name);
    }
  }
  Load();
}
