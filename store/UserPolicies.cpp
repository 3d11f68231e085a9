// The per-user settings: Windows 95 user policies, shell folders and our own
// preferences, each a value below the user's key in the policy file. Nothing is
// cached: every getter reads and every setter writes straight away.
#include "UserSettings.h"

#include "HVRegistry.h"
#include "PolicyStore.h"

#include <initializer_list>

namespace {
// Subkeys of the user's key.
const char kExplorerPolicies[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
const char kSystemPolicies[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
const char kNetworkPolicies[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Network";
const char kDosPolicies[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\WinOldApp";
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const char kPreferences[] = "Software\\Halvenor\\Preferences";

bool IsSwitch(int value) { return value == 0 || value == 1; }

// Opens (creating it when missing) the subkey below the user's key. A key that
// cannot be opened leaves reg without a key: reads then give 0 or "", and
// writes raise "Failed to set data for ...".
void OpenUserKey(THVRegistry &reg, const TUser &user, const char *subkey) {
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(UsersKeyName + "\\" + user.Name + "\\" + subkey, true);
}

int ReadInt(const TUser &user, const char *subkey, const char *name) {
  THVRegistry reg;
  OpenUserKey(reg, user, subkey);
  return reg.ReadIntegerOrZero(name);
}

// The caller has checked value. The names are written in the order given; a
// failing write leaves the earlier ones written.
void WriteInts(const TUser &user, const char *subkey, std::initializer_list<const char *> names,
               int value) {
  THVRegistry reg;
  OpenUserKey(reg, user, subkey);
  for (const char *name : names) reg.WriteInteger(name, value);
}

std::string ReadStr(const TUser &user, const char *subkey, const char *name) {
  THVRegistry reg;
  OpenUserKey(reg, user, subkey);
  return reg.ReadString(name);
}

void WriteStr(const TUser &user, const char *subkey, const char *name, const std::string &value) {
  THVRegistry reg;
  OpenUserKey(reg, user, subkey);
  reg.WriteString(name, value);
}

// Start Menu and Recent: an empty path removes the value instead of storing it.
void WriteStrOrDelete(const TUser &user, const char *subkey, const char *name,
                      const std::string &value) {
  THVRegistry reg;
  OpenUserKey(reg, user, subkey);
  if (value.empty())
    reg.DeleteValue(name);
  else
    reg.WriteString(name, value);
}
} // namespace

// --- Explorer policies ---

namespace {
const char kNoRun[] = "NoRun";
}
int TUser::GetNoRun() const { return ReadInt(*this, kExplorerPolicies, kNoRun); }
void TUser::SetNoRun(int value) const {
  if (IsSwitch(value)) WriteInts(*this, kExplorerPolicies, {kNoRun}, value);
}

namespace {
const char kNoFind[] = "NoFind";
}
int TUser::GetNoFind() const { return ReadInt(*this, kExplorerPolicies, kNoFind); }
void TUser::SetNoFind(int value) const {
  if (IsSwitch(value)) WriteInts(*this, kExplorerPolicies, {kNoFind}, value);
}

namespace {
const char kNoDesktop[] = "NoDesktop";
}
int TUser::GetNoDesktop() const { return ReadInt(*this, kExplorerPolicies, kNoDesktop); }
void TUser::SetNoDesktop(int value) const {
  if (IsSwitch(value)) WriteInts(*this, kExplorerPolicies, {kNoDesktop}, value);
}

namespace {
const char kNoSetFolders[] = "NoSetFolders";
}
int TUser::GetNoSetFolders() const { return ReadInt(*this, kExplorerPolicies, kNoSetFolders); }
void TUser::SetNoSetFolders(int value) const {
  if (IsSwitch(value)) WriteInts(*this, kExplorerPolicies, {kNoSetFolders}, value);
}

namespace {
const char kNoSetTaskbar[] = "NoSetTaskbar";
}
void TUser::SetNoSetTaskbar(int value) const {
  if (IsSwitch(value)) WriteInts(*this, kExplorerPolicies, {kNoSetTaskbar}, value);
}

namespace {
const char kNoDrives[] = "NoDrives";
}
int TUser::GetNoDrives() const { return ReadInt(*this, kExplorerPolicies, kNoDrives); }
void TUser::SetNoDrives(int mask) const {
  if (mask >= 0) WriteInts(*this, kExplorerPolicies, {kNoDrives}, mask);
}

namespace {
const char kRestrictRun[] = "RestrictRun";
}
int TUser::GetRestrictRun() const { return ReadInt(*this, kExplorerPolicies, kRestrictRun); }
void TUser::SetRestrictRun(int value) const {
  if (IsSwitch(value)) WriteInts(*this, kExplorerPolicies, {kRestrictRun}, value);
}

namespace {
const char kNoAddPrinter[] = "NoAddPrinter";
const char kNoDeletePrinter[] = "NoDeletePrinter";
} // namespace
int TUser::GetNoPrinterChanges() const { return ReadInt(*this, kExplorerPolicies, kNoAddPrinter); }
void TUser::SetNoPrinterChanges(int value) const {
  if (IsSwitch(value)) WriteInts(*this, kExplorerPolicies, {kNoAddPrinter, kNoDeletePrinter}, value);
}

// --- System policies ---

namespace {
const char kDisableRegistryTools[] = "DisableRegistryTools";
}
int TUser::GetDisableRegistryTools() const {
  return ReadInt(*this, kSystemPolicies, kDisableRegistryTools);
}
void TUser::SetDisableRegistryTools(int value) const {
  if (IsSwitch(value)) WriteInts(*this, kSystemPolicies, {kDisableRegistryTools}, value);
}

namespace {
const char kNoDispSettingsPage[] = "NoDispSettingsPage";
}
int TUser::GetNoDispSettingsPage() const {
  return ReadInt(*this, kSystemPolicies, kNoDispSettingsPage);
}
void TUser::SetNoDispSettingsPage(int value) const {
  if (IsSwitch(value)) WriteInts(*this, kSystemPolicies, {kNoDispSettingsPage}, value);
}

namespace {
const char kNoDevMgrPage[] = "NoDevMgrPage";
const char kNoFileSysPage[] = "NoFileSysPage";
const char kNoVirtMemPage[] = "NoVirtMemPage";
} // namespace
int TUser::GetNoSystemPages() const { return ReadInt(*this, kSystemPolicies, kNoDevMgrPage); }
void TUser::SetNoSystemPages(int value) const {
  if (IsSwitch(value))
    WriteInts(*this, kSystemPolicies, {kNoDevMgrPage, kNoFileSysPage, kNoVirtMemPage}, value);
}

namespace {
const char kNoProfilePage[] = "NoProfilePage";
const char kNoAdminPage[] = "NoAdminPage";
} // namespace
int TUser::GetNoPasswordPages() const { return ReadInt(*this, kSystemPolicies, kNoProfilePage); }
void TUser::SetNoPasswordPages(int value) const {
  if (IsSwitch(value)) WriteInts(*this, kSystemPolicies, {kNoProfilePage, kNoAdminPage}, value);
}

// --- Network and MS-DOS policies ---

namespace {
const char kNoNetSetup[] = "NoNetSetup";
}
int TUser::GetNoNetSetup() const { return ReadInt(*this, kNetworkPolicies, kNoNetSetup); }
void TUser::SetNoNetSetup(int value) const {
  if (IsSwitch(value)) WriteInts(*this, kNetworkPolicies, {kNoNetSetup}, value);
}

namespace {
const char kNoDOS[] = "Disabled";
}
int TUser::GetNoDOS() const { return ReadInt(*this, kDosPolicies, kNoDOS); }
void TUser::SetNoDOS(int value) const {
  if (IsSwitch(value)) WriteInts(*this, kDosPolicies, {kNoDOS}, value);
}

namespace {
const char kNoRealMode[] = "NoRealMode";
}
int TUser::GetNoRealMode() const { return ReadInt(*this, kDosPolicies, kNoRealMode); }
void TUser::SetNoRealMode(int value) const {
  if (IsSwitch(value)) WriteInts(*this, kDosPolicies, {kNoRealMode}, value);
}

// --- Preferences ---

namespace {
const char kNoConfigure[] = "NoConfigure";
}
int TUser::GetNoConfigure() const { return ReadInt(*this, kPreferences, kNoConfigure); }
void TUser::SetNoConfigure(int value) const {
  if (!IsSwitch(value)) return;
  WriteInts(*this, kPreferences, {kNoConfigure}, value);
  // A failure in one of these ends the chain there, leaving the earlier ones set.
  SetNoDispSettingsPage(value);
  SetNoPrinterChanges(value);
  SetNoSystemPages(value);
  SetNoNetSetup(value);
  SetNoPasswordPages(value);
}

namespace {
const char kUserIcon[] = "UserIcon";
}
std::string TUser::GetIconFile() const { return ReadStr(*this, kPreferences, kUserIcon); }
void TUser::SetIconFile(const std::string &path) const {
  WriteStr(*this, kPreferences, kUserIcon, path);
}

// --- Shell folders ---

namespace {
const char kProgramsFolder[] = "Programs";
}
std::string TUser::GetProgramsFolder() const {
  return ReadStr(*this, kShellFolders, kProgramsFolder);
}
void TUser::SetProgramsFolder(const std::string &path) const {
  WriteStr(*this, kShellFolders, kProgramsFolder, path);
}

namespace {
const char kStartMenuFolder[] = "Start Menu";
}
std::string TUser::GetStartMenuFolder() const {
  return ReadStr(*this, kShellFolders, kStartMenuFolder);
}
void TUser::SetStartMenuFolder(const std::string &path) const {
  WriteStrOrDelete(*this, kShellFolders, kStartMenuFolder, path);
}

namespace {
const char kDesktopFolder[] = "Desktop";
}
std::string TUser::GetDesktopFolder() const { return ReadStr(*this, kShellFolders, kDesktopFolder); }
void TUser::SetDesktopFolder(const std::string &path) const {
  WriteStr(*this, kShellFolders, kDesktopFolder, path);
}

namespace {
const char kFavoritesFolder[] = "Favorites";
}
std::string TUser::GetFavoritesFolder() const {
  return ReadStr(*this, kShellFolders, kFavoritesFolder);
}
void TUser::SetFavoritesFolder(const std::string &path) const {
  WriteStr(*this, kShellFolders, kFavoritesFolder, path);
}

namespace {
const char kRecentFolder[] = "Recent";
}
std::string TUser::GetRecentFolder() const { return ReadStr(*this, kShellFolders, kRecentFolder); }
void TUser::SetRecentFolder(const std::string &path) const {
  WriteStrOrDelete(*this, kShellFolders, kRecentFolder, path);
}
