#include "UserSettings.h"

#include "HVRegistry.h"
#include "Paths.h"
#include "PolicyStore.h"

#include <windows.h>

#include <cstring>

const char kProfileListKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ProfileList";
const char kProfileImagePath[] = "ProfileImagePath";

std::function<void(const char *step)> UserCreationStep;

namespace {
const char kDuplicateUser[] = "There is already a user with this name";
const char kNotCreated[] = "The user \"%s\" has not been created: %s";
// The mark of a user being created lies beside the console password, where
// one value is read at start instead of one per user.
const char kMarkKey[] = "Config";
const char kNewUser[] = "NewUser";
const char kNewUserFolder[] = "NewUserFolder";

std::string MarkKey() { return HiveKeyName + "\\" + kMarkKey; }

std::string ReadMark(const char *value) {
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // Only read: a file without a mark gets no key for it.
  if (!reg.OpenKey(MarkKey(), false)) return std::string();
  return reg.ReadString(value);
}

void ClearMark() {
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!reg.OpenKey(MarkKey(), false)) return;
  reg.DeleteValue(kNewUser);
  reg.DeleteValue(kNewUserFolder);
}

std::string Folded(std::string s) {
  if (!s.empty()) CharUpperBuffA(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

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

void CreationStep(const char *step) {
  if (UserCreationStep) UserCreationStep(step);
}

bool SameUserName(const std::string &a, const std::string &b) {
  // Windows 95's registry compares key names in the system's upper case of
  // the ANSI code page; Wine's folds exactly the same letters.
  return a.size() == b.size() && Folded(a) == Folded(b);
}

std::string UserBeingCreated() { return ReadMark(kNewUser); }
std::string FolderMadeForUserBeingCreated() { return ReadMark(kNewUserFolder); }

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
    if (SameUserName(Items(i).Name, name)) return &Items(i);
  return nullptr;
}

std::string TUsers::CheckNewUserName(const std::string &name) const {
  if (FindUser(name)) return kDuplicateUser;
  std::string problem = CheckUserName(name);
  if (!problem.empty()) return problem;
  // A key the list does not know of (made since it was read) is the registry's
  // to tell: it would be this user's key.
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  if (reg.KeyExists(UsersKeyName + "\\" + name)) return kDuplicateUser;
  return std::string();
}

TUser &TUsers::AddUser(const std::string &name, TAdding adding) {
  std::string problem = CheckNewUserName(name);
  if (!problem.empty()) throw Exception(problem);

  std::string winDir = WindowsDirectory();
  std::string profileDir = winDir + "Profiles\\" + name;
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  CreationStep("checked");
  // The mark and the key reach the file in one save before anything else of
  // the user is on disk: a kill from here on leaves a user that the next
  // start names as half made, with the profile folder that is its to delete.
  reg.OpenKey(MarkKey(), true);
  reg.WriteString(kNewUser, name);
  if (FolderExists(profileDir))
    reg.DeleteValue(kNewUserFolder);
  else
    reg.WriteString(kNewUserFolder, profileDir);
  reg.CloseKey();
  try {
    reg.CreateKey(UsersKeyName + "\\" + name);
  } catch (...) {
    ClearMark();
    throw;
  }
  CreationStep("marked");
  if (!SavePolicyFile()) {
    std::string why = PolicyErrorText();
    reg.DeleteKey(UsersKeyName + "\\" + name);
    ClearMark();
    throw Exception(Format(kNotCreated, name.c_str(), why.c_str()));
  }
  CreationStep("mark saved");

  if (!FolderExists(winDir + "Profiles")) CreateDirectoryA((winDir + "Profiles").c_str(), nullptr);
  try {
    reg.OpenKey(std::string(kProfileListKey) + "\\" + name, true);
    reg.WriteString(kProfileImagePath, profileDir);
    reg.CloseKey();
  } catch (...) {
    // Nothing of the user but its key is on disk yet: it goes again.
    reg.CloseKey();
    reg.DeleteKey(UsersKeyName + "\\" + name);
    reg.DeleteKey(std::string(kProfileListKey) + "\\" + name);
    ClearMark();
    SavePolicyFile();
    throw;
  }
  CreationStep("profile entry");

  if (!FolderExists(profileDir)) CreateDirectoryA(profileDir.c_str(), nullptr);
  CreationStep("profile folder");
  std::string userDat = profileDir + "\\user.dat";
  if (!PathExists(userDat)) {
    reg.SetRootKey(HKEY_USERS);
    reg.SaveKey(".Default", userDat); // leaves no empty file when it fails
  }
  CreationStep("user.dat");
  TUser &user = Add(std::make_unique<TUser>(name));
  if (adding == Finished) FinishAddingUser(name);
  return user;
}

void TUsers::FinishAddingUser(const std::string &name) {
  if (!SameUserName(UserBeingCreated(), name)) return;
  ClearMark();
  CreationStep("unmarked");
  SavePolicyFile();
  CreationStep("finished");
}

std::string TUser::GetProfileImagePath() const {
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(std::string(kProfileListKey) + "\\" + Name, true);
  return reg.ReadString(kProfileImagePath);
}

namespace {
// Deletes the user's key and profile-list entry; true when the key is gone.
bool DeleteUserKeys(const std::string &name) {
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // An empty name would delete the whole Users key or profile list.
  if (name.empty()) return false;
  reg.DeleteKey(UsersKeyName + "\\" + name);
  reg.DeleteKey(std::string(kProfileListKey) + "\\" + name);
  if (SameUserName(UserBeingCreated(), name)) ClearMark();
  return !reg.KeyExists(UsersKeyName + "\\" + name);
}
} // namespace

void TUsers::RemoveUser(std::string name) {
  DeleteUserKeys(name);
  Load();
}

void TUsers::RemoveUserInPlace(std::string name) {
  if (!DeleteUserKeys(name)) return;
  // The registry found the key whatever the case of its letters.
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  for (int i = Count() - 1; i >= 0; --i)
    if (SameUserName(Items(i).Name, name) && !reg.KeyExists(Items(i).KeyPath())) Delete(i);
}
