#pragma once
// The console's users: subkeys of the policy file's Users key, each with a
// Windows profile folder and a profile-list entry in the machine's registry.
#include "ListCollection.h"
#include "Strings.h"

#include <functional>
#include <string>
#include <vector>

// One line of a user's allowed-program list: which value it came from. It
// belongs to the string list that carries it.
class TAppEntry : public TObject {
public:
  std::string ValueName; // the value's name, "0" to "1000" when we wrote it
  std::string KeyPath;   // the list key relative to HKEY_LOCAL_MACHINE
};

// Every per-user setting, described once by SettingRow: the subkey below the
// user's key, the values it stands for and their kind.
enum class TSetting {
  NoRun, NoFind, NoDesktop, NoSetFolders, NoSetTaskbar, NoDrives, RestrictRun, NoPrinterChanges,
  DisableRegistryTools, NoDispSettingsPage, NoSystemPages, NoPasswordPages, NoNetSetup, NoDOS,
  NoRealMode, NoConfigure,
  ProgramsFolder, StartMenuFolder, DesktopFolder, FavoritesFolder, RecentFolder, IconFile
};
enum class TSettingKind {
  Switch,      // REG_DWORD, written only as 0 or 1
  Mask,        // REG_DWORD, written as any value of 0 or more
  Text,        // REG_SZ, stored unchanged
  TextOrDelete // REG_SZ; an empty text deletes the value instead
};
struct TSettingRow {
  TSetting setting;
  const char *subkey;              // below the user's key
  std::vector<const char *> values; // written in this order, read from the first
  TSettingKind kind;
  std::vector<TSetting> alsoSets;   // set to the same value after the row's own values
};
const TSettingRow &SettingRow(TSetting setting);

class TUser {
public:
  explicit TUser(const std::string &name) : Name(name) {}
  const std::string Name; // exactly the name of the user's key under Users
  // The user's key relative to HKEY_LOCAL_MACHINE.
  std::string KeyPath() const;

  // Settings under the user's key. Every getter reads the registry when called
  // (a missing value reads as 0 or ""; reading creates the value's key) and
  // every setter writes at once. Switch setters take only 0 and 1 and ignore
  // any other argument without opening a key; SetNoDrives takes any mask of 0
  // or more (bit 0 drive A ... bit 25 drive Z). A setting that stands for
  // several values writes all of them and is read back from the first.
  // Registry failures raise ERegistryException.
  int GetInt(TSetting setting) const;
  void SetInt(TSetting setting, int value) const;
  std::string GetText(TSetting setting) const;
  void SetText(TSetting setting, const std::string &value) const;

  int GetNoRun() const;
  void SetNoRun(int value) const;
  int GetNoFind() const;
  void SetNoFind(int value) const;
  int GetNoDesktop() const;
  void SetNoDesktop(int value) const;
  int GetNoSetFolders() const;
  void SetNoSetFolders(int value) const;
  void SetNoSetTaskbar(int value) const; // written only
  int GetNoDrives() const;
  void SetNoDrives(int mask) const;
  int GetRestrictRun() const; // 1: only the allowed programs may run
  void SetRestrictRun(int value) const;
  int GetNoPrinterChanges() const; // adding and deleting printers
  void SetNoPrinterChanges(int value) const;
  int GetDisableRegistryTools() const;
  void SetDisableRegistryTools(int value) const;
  int GetNoDispSettingsPage() const;
  void SetNoDispSettingsPage(int value) const;
  int GetNoSystemPages() const; // device manager, file system, virtual memory
  void SetNoSystemPages(int value) const;
  int GetNoPasswordPages() const; // user profiles and remote administration
  void SetNoPasswordPages(int value) const;
  int GetNoNetSetup() const;
  void SetNoNetSetup(int value) const;
  int GetNoDOS() const;
  void SetNoDOS(int value) const;
  int GetNoRealMode() const;
  void SetNoRealMode(int value) const;
  // Our own switch for the five Control Panel settings above; setting it sets
  // them too (display, printers, system, network, passwords, in that order).
  int GetNoConfigure() const;
  void SetNoConfigure(int value) const;

  // Shell folder paths and the icon file, stored unchanged. An empty Start Menu
  // or Recent folder deletes its value; the others store an empty string.
  std::string GetProgramsFolder() const;
  void SetProgramsFolder(const std::string &path) const;
  std::string GetStartMenuFolder() const;
  void SetStartMenuFolder(const std::string &path) const;
  std::string GetDesktopFolder() const;
  void SetDesktopFolder(const std::string &path) const;
  std::string GetFavoritesFolder() const;
  void SetFavoritesFolder(const std::string &path) const;
  std::string GetRecentFolder() const;
  void SetRecentFolder(const std::string &path) const;
  std::string GetIconFile() const;
  void SetIconFile(const std::string &path) const;

  // The programs the user may run while RestrictRun is 1: string values named
  // "0", "1", ... under Policies\Explorer\RestrictRun.
  // Stores name unchanged under the lowest free number (a value reading as ""
  // is free). Raises Exception when "0" to "1000" are all taken.
  void AddAllowedApp(const std::string &name) const;
  // Deletes the first value, in the registry's order, whose data equals name
  // with a-z folded; false when none was deleted.
  bool RemoveAllowedApp(const std::string &name) const;
  // Clears list (without freeing its old objects) and fills it, in the reverse
  // of the registry's order, with every value whose data is more than blanks:
  // the data untrimmed, each with a new TAppEntry that the list's holder frees.
  TStringList &GetAllowedApps(TStringList &list) const;

  // The profile folder from the machine's profile list ("" when the user has no
  // entry; the lookup then leaves an empty entry key, which RemoveUser deletes).
  std::string GetProfileImagePath() const;
};

class TUsers : public TListCollection<TUser> {
public:
  TUsers(); // loads the list; the policy file must be open
  // Replaces the content with the users under UsersKeyName, in the registry's order.
  void Load();
  // The first user that is name to the registry (SameUserName); nullptr if none.
  TUser *FindUser(const std::string &name) const;
  // Creates the user's key, profile folder with user.dat and profile-list
  // entry, and appends the user. Raises Exception with CheckNewUserName's
  // words for a name it refuses, and when the policy file cannot be written.
  // The user stays marked as being created (in the file before anything else
  // of it is on disk) until FinishAddingUser: one
  // that a killed program left half made is named at the next start
  // (UserBeingCreated), never taken for a complete one. A caller that gives
  // the user nothing more has it finished at once.
  enum TAdding { Finished, ToBeFinished };
  TUser &AddUser(const std::string &name, TAdding adding = Finished);
  // The user has every setting, folder and shortcut it is to have: its mark
  // goes, and the file is saved (a save that fails is tried again with the
  // program's next one).
  void FinishAddingUser(const std::string &name);
  // Why AddUser would refuse name, in the words it would raise (a known name,
  // also one that the registry takes for a listed one, or what CheckUserName
  // says); empty when it would take it.
  std::string CheckNewUserName(const std::string &name) const;
  // Deletes the user's key and profile-list entry (the profile folder stays)
  // and its mark of being created, then reloads. name is a copy: the reload
  // frees the TUser it may come from.
  void RemoveUser(std::string name);
  // As RemoveUser, but instead of the reload the user leaves the list once its
  // key is gone: the other TUsers stay valid and in their places. For removing
  // many users one after another, which a reload each time makes take as long
  // as the square of their number.
  void RemoveUserInPlace(std::string name);
  // Why the profile folder dir of the user called name must be kept, in a
  // sentence that names both, or empty when a removal may delete it: only
  // <Windows>\Profiles\<name> ever goes, and not while another listed user's
  // profile entry names it, nor when it is the logged-on user's.
  // OthersGoToo, for removing every user: the others' entries are not read.
  enum TOthers { OthersStay, OthersGoToo };
  std::string ProfileFolderKept(const std::string &name, const std::string &dir,
                                TOthers others = OthersStay) const;
};

// The user whose creation began and did not end ("" when none), and the
// profile folder that its creation made ("" when the folder was there before
// or the mark has none): what a program killed while creating it left.
std::string UserBeingCreated();
std::string FolderMadeForUserBeingCreated();

// Whether two names are one user: exactly when the registry gives them one
// key. It folds them with the system's own upper case of the ANSI code page,
// beyond a-z too ("Zo\xeb" and "ZO\xcb" are one user).
bool SameUserName(const std::string &a, const std::string &b);

// For tests: runs at each step of creating a user, with the step's name, so
// that a test program can end itself there as a kill would.
extern std::function<void(const char *step)> UserCreationStep;
void CreationStep(const char *step);

// The machine's profile list, relative to HKEY_LOCAL_MACHINE, and the value of
// an entry that names the profile folder.
extern const char kProfileListKey[];
extern const char kProfileImagePath[];

// The allowed-program list's key below a user's key: the deepest key a user has.
extern const char kAllowedAppsKey[];
// The longest key path, relative to HKEY_LOCAL_MACHINE, that the registry
// takes (Wine's ANSI calls fail a little beyond it).
const size_t kMaxKeyPath = 255;

// Why name cannot be a user name (it becomes a registry key and a folder, and
// the user's deepest key must stay within kMaxKeyPath), or empty when it can.
std::string CheckUserName(const std::string &name);
