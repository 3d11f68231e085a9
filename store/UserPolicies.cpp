// The per-user settings: Windows 95 user policies, shell folders and our own
// preferences, each a value below the user's key in the policy file. Nothing is
// cached: every getter reads and every setter writes straight away.
#include "UserSettings.h"

#include "Exceptions.h"
#include "HVRegistry.h"
#include "PolicyStore.h"

namespace {
// Subkeys of the user's key.
const char kExplorer[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
const char kSystem[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
const char kNetwork[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Network";
const char kDos[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\WinOldApp";
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// Holds the program's own values, NoConfigure and UserIcon, apart from the system's policy keys.
const char kPreferences[] = "Software\\Halvenor\\Preferences";

using K = TSettingKind;
using S = TSetting;
// In the order of TSetting.
const TSettingRow kRows[] = {
    {S::NoRun, kExplorer, {"NoRun"}, K::Switch, {}},
    {S::NoFind, kExplorer, {"NoFind"}, K::Switch, {}},
    {S::NoDesktop, kExplorer, {"NoDesktop"}, K::Switch, {}},
    {S::NoSetFolders, kExplorer, {"NoSetFolders"}, K::Switch, {}},
    {S::NoSetTaskbar, kExplorer, {"NoSetTaskbar"}, K::Switch, {}},
    {S::NoDrives, kExplorer, {"NoDrives"}, K::Mask, {}},
    {S::RestrictRun, kExplorer, {"RestrictRun"}, K::Switch, {}},
    {S::NoPrinterChanges, kExplorer, {"NoAddPrinter", "NoDeletePrinter"}, K::Switch, {}},
    {S::DisableRegistryTools, kSystem, {"DisableRegistryTools"}, K::Switch, {}},
    {S::NoDispSettingsPage, kSystem, {"NoDispSettingsPage"}, K::Switch, {}},
    {S::NoSystemPages, kSystem, {"NoDevMgrPage", "NoFileSysPage", "NoVirtMemPage"}, K::Switch, {}},
    {S::NoPasswordPages, kSystem, {"NoProfilePage", "NoAdminPage"}, K::Switch, {}},
    {S::NoNetSetup, kNetwork, {"NoNetSetup"}, K::Switch, {}},
    {S::NoDOS, kDos, {"Disabled"}, K::Switch, {}},
    {S::NoRealMode, kDos, {"NoRealMode"}, K::Switch, {}},
    // Our own switch for the five Control Panel settings.
    {S::NoConfigure, kPreferences, {"NoConfigure"}, K::Switch,
     {S::NoDispSettingsPage, S::NoPrinterChanges, S::NoSystemPages, S::NoNetSetup, S::NoPasswordPages}},
    {S::ProgramsFolder, kShellFolders, {"Programs"}, K::Text, {}},
    {S::StartMenuFolder, kShellFolders, {"Start Menu"}, K::TextOrDelete, {}},
    {S::DesktopFolder, kShellFolders, {"Desktop"}, K::Text, {}},
    {S::FavoritesFolder, kShellFolders, {"Favorites"}, K::Text, {}},
    {S::RecentFolder, kShellFolders, {"Recent"}, K::TextOrDelete, {}},
    {S::IconFile, kPreferences, {"UserIcon"}, K::Text, {}},
};

// Text kinds go through GetText and SetText, all others through GetInt and SetInt; RowOfKind
// enforces the split.
bool IsText(TSettingKind kind) { return kind == K::Text || kind == K::TextOrDelete; }

// Opens (creating it when missing) the row's subkey below the user's key. A
// key that cannot be opened leaves reg without a key: reads then give 0 or "",
// and writes raise "Failed to set data for ...".
void OpenUserKey(THVRegistry &reg, const TUser &user, const TSettingRow &row) {
  // The path is HKLM\<UsersKeyName>\<user name>\<subkey>, so InitPolicyNames must have set
  // UsersKeyName first, and with the policy file loaded the key lands inside its hive.
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // Passing true creates the subkey when missing, so even a getter can add keys.
  reg.OpenKey(UsersKeyName + "\\" + user.Name + "\\" + row.subkey, true);
}

// A getter or setter of the wrong kind for its row is a fault of the program.
const TSettingRow &RowOfKind(TSetting setting, bool text) {
  const TSettingRow &row = SettingRow(setting);
  // For example GetText(S::NoRun) finds a Switch row and throws "The setting NoRun is a number."
  if (IsText(row.kind) != text)
    throw Exception(Format("The setting %s is %s.", row.values.front(), text ? "a number" : "a text"));
  return row;
}
} // namespace

// Indexes kRows by the enum's value, so the rows must stay in TSetting's order; a row out of place
// hands back another setting's row.
const TSettingRow &SettingRow(TSetting setting) { return kRows[static_cast<int>(setting)]; }

int TUser::GetInt(TSetting setting) const {
  const TSettingRow &row = RowOfKind(setting, false);
  THVRegistry reg;
  OpenUserKey(reg, *this, row);
  // Only the first value name is read: NoSystemPages reports NoDevMgrPage for all three names it
  // writes.
  return reg.ReadIntegerOrZero(row.values.front());
}

void TUser::SetInt(TSetting setting, int value) const {
  const TSettingRow &row = RowOfKind(setting, false);
  // A Mask takes any non-negative value, a Switch only 0 or 1: SetNoRun(2) and SetNoDrives(-1) are
  // both dropped.
  bool accepted = row.kind == K::Mask ? value >= 0 : value == 0 || value == 1;
  // A rejected value writes nothing and reports nothing, and no linked setting is touched.
  if (!accepted) return;
  {
    // A failing write leaves the earlier ones written, and ends the chain.
    THVRegistry reg;
    OpenUserKey(reg, *this, row);
    // Every name in the row gets the same value: NoPrinterChanges writes both NoAddPrinter and
    // NoDeletePrinter.
    for (const char *name : row.values) reg.WriteInteger(name, value);
  }
  // Runs after the block above has closed reg. NoConfigure passes its 0 or 1 to five rows, each a
  // Switch with no links of its own, so the chain goes one level deep and each row writes all its
  // names.
  for (TSetting other : row.alsoSets) SetInt(other, value);
}

std::string TUser::GetText(TSetting setting) const {
  const TSettingRow &row = RowOfKind(setting, true);
  THVRegistry reg;
  OpenUserKey(reg, *this, row);
  return reg.ReadString(row.values.front());
}

void TUser::SetText(TSetting setting, const std::string &value) const {
  const TSettingRow &row = RowOfKind(setting, true);
  THVRegistry reg;
  OpenUserKey(reg, *this, row);
  for (const char *name : row.values) {
    // Only a TextOrDelete row turns an empty value into a deletion: SetStartMenuFolder("") removes
    // "Start Menu", while SetProgramsFolder("") writes an empty "Programs".
    if (value.empty() && row.kind == K::TextOrDelete)
      reg.DeleteValue(name);
    else
      reg.WriteString(name, value);
  }
}

// The names the rest of the system uses.
int TUser::GetNoRun() const { return GetInt(S::NoRun); }
// Each wrapper below names one row; the kind check and value rules of GetInt, SetInt, GetText and
// SetText apply unchanged.
void TUser::SetNoRun(int value) const { SetInt(S::NoRun, value); }
int TUser::GetNoFind() const { return GetInt(S::NoFind); }
void TUser::SetNoFind(int value) const { SetInt(S::NoFind, value); }
int TUser::GetNoDesktop() const { return GetInt(S::NoDesktop); }
void TUser::SetNoDesktop(int value) const { SetInt(S::NoDesktop, value); }
int TUser::GetNoSetFolders() const { return GetInt(S::NoSetFolders); }
void TUser::SetNoSetFolders(int value) const { SetInt(S::NoSetFolders, value); }
void TUser::SetNoSetTaskbar(int value) const { SetInt(S::NoSetTaskbar, value); }
int TUser::GetNoDrives() const { return GetInt(S::NoDrives); }
// The mask is written as given when non-negative; a negative one is dropped.
void TUser::SetNoDrives(int mask) const { SetInt(S::NoDrives, mask); }
int TUser::GetRestrictRun() const { return GetInt(S::RestrictRun); }
void TUser::SetRestrictRun(int value) const { SetInt(S::RestrictRun, value); }
int TUser::GetNoPrinterChanges() const { return GetInt(S::NoPrinterChanges); }
void TUser::SetNoPrinterChanges(int value) const { SetInt(S::NoPrinterChanges, value); }
int TUser::GetDisableRegistryTools() const { return GetInt(S::DisableRegistryTools); }
void TUser::SetDisableRegistryTools(int value) const { SetInt(S::DisableRegistryTools, value); }
int TUser::GetNoDispSettingsPage() const { return GetInt(S::NoDispSettingsPage); }
void TUser::SetNoDispSettingsPage(int value) const { SetInt(S::NoDispSettingsPage, value); }
int TUser::GetNoSystemPages() const { return GetInt(S::NoSystemPages); }
void TUser::SetNoSystemPages(int value) const { SetInt(S::NoSystemPages, value); }
int TUser::GetNoPasswordPages() const { return GetInt(S::NoPasswordPages); }
void TUser::SetNoPasswordPages(int value) const { SetInt(S::NoPasswordPages, value); }
int TUser::GetNoNetSetup() const { return GetInt(S::NoNetSetup); }
void TUser::SetNoNetSetup(int value) const { SetInt(S::NoNetSetup, value); }
int TUser::GetNoDOS() const { return GetInt(S::NoDOS); }
// Writes the value named Disabled under the WinOldApp policy key.
void TUser::SetNoDOS(int value) const { SetInt(S::NoDOS, value); }
int TUser::GetNoRealMode() const { return GetInt(S::NoRealMode); }
void TUser::SetNoRealMode(int value) const { SetInt(S::NoRealMode, value); }
int TUser::GetNoConfigure() const { return GetInt(S::NoConfigure); }
// Setting this also writes the same value into the five settings its row links.
void TUser::SetNoConfigure(int value) const { SetInt(S::NoConfigure, value); }

// An empty path is written as an empty "Programs" value.
std::string TUser::GetProgramsFolder() const { return GetText(S::ProgramsFolder); }
void TUser::SetProgramsFolder(const std::string &path) const { SetText(S::ProgramsFolder, path); }
// An empty path deletes the "Start Menu" value.
std::string TUser::GetStartMenuFolder() const { return GetText(S::StartMenuFolder); }
void TUser::SetStartMenuFolder(const std::string &path) const { SetText(S::StartMenuFolder, path); }
// A Text row, so an empty path is stored as an empty value.
std::string TUser::GetDesktopFolder() const { return GetText(S::DesktopFolder); }
void TUser::SetDesktopFolder(const std::string &path) const { SetText(S::DesktopFolder, path); }
std::string TUser::GetFavoritesFolder() const { return GetText(S::FavoritesFolder); }
void TUser::SetFavoritesFolder(const std::string &path) const { SetText(S::FavoritesFolder, path); }
// An empty path deletes the "Recent" value, as for the Start Menu folder.
std::string TUser::GetRecentFolder() const { return GetText(S::RecentFolder); }
void TUser::SetRecentFolder(const std::string &path) const { SetText(S::RecentFolder, path); }
// UserIcon lives under the preferences key, not the shell folders, but follows the same Text
// rules.
std::string TUser::GetIconFile() const { return GetText(S::IconFile); }
void TUser::SetIconFile(const std::string &path) const { SetText(S::IconFile, path); }
