// Which profile folder a removal may delete. The console's Remove User and
// the uninstaller both ask here: the path comes from the machine's profile
// list, which anybody with the registry editor can point anywhere, and one
// folder may be named by several entries.
#include "UserSettings.h"

#include "HVRegistry.h"
#include "LaterCalls.h"
#include "Paths.h"
#include "Strings.h"

#include <windows.h>

namespace {
const char kNotOwn[] = "The folder \"%s\" of the user %s is kept: only the user's own folder "
                       "\"%s\" is ever deleted.";
const char kOfOther[] =
    "The folder \"%s\" of the user %s is kept: it is the profile folder of the user %s too.";
const char kLoggedOn[] =
    "The folder \"%s\" of the user %s is kept: it belongs to the user who is logged on.";

// A path as the file system compares it: full, long form where it exists, no
// trailing "\", letters folded. Empty for what is no plain absolute path.
std::string FolderKey(const std::string &path) {
  if (path.empty()) return "";
  char full[MAX_PATH * 2] = "";
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return "";
  std::string key = full;
  std::string longForm = LongPathName(key);
  if (!longForm.empty()) key = longForm;
  while (key.size() > 3 && key.back() == '\\') key.pop_back();
  if (!key.empty()) CharUpperBuffA(&key[0], static_cast<DWORD>(key.size()));
  return key;
}

// The entry's folder, read without making an entry for a user who has none.
std::string ProfileEntryOf(const std::string &name) {
  if (name.empty()) return "";
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!reg.OpenKey(std::string(kProfileListKey) + "\\" + name, false)) return "";
  try {
    return reg.ReadString(kProfileImagePath);
  } catch (const std::exception &) {
    return ""; // an entry of another type names no folder
  }
}

// A name that is one plain folder name: the folder made of it lies directly
// in Profiles.
bool PlainFolderName(const std::string &name) {
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos) return false;
  return name.find_first_not_of(". ") != std::string::npos;
}
} // namespace

std::string TUsers::ProfileFolderKept(const std::string &name, const std::string &dir,
                                      TOthers others) const {
  std::string windows = WindowsDirectory();
  std::string own = windows.empty() ? std::string() : windows + "Profiles\\" + name;
  std::string key = FolderKey(dir);
  if (!PlainFolderName(name) || own.empty() || key.empty() || key != FolderKey(own))
    return Format(kNotOwn, dir.c_str(), name.c_str(), own.c_str());
  for (int i = 0; others == OthersStay && i < Count(); ++i) {
    const std::string &other = Items(i).Name;
    if (SameUserName(other, name)) continue;
    if (FolderKey(ProfileEntryOf(other)) == key)
      return Format(kOfOther, dir.c_str(), name.c_str(), other.c_str());
  }
  std::string me = LogonUserName();
  if (!me.empty() &&
      (SameUserName(me, name) || key == FolderKey(windows + "Profiles\\" + me) ||
       key == FolderKey(ProfileEntryOf(me))))
    return Format(kLoggedOn, dir.c_str(), name.c_str());
  return "";
}
