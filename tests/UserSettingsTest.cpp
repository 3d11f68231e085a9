// Per-user settings: the keys, value names, types and byte lengths each getter
// and setter uses, and what the Windows shell makes of them.
#include "Exceptions.h"
#include "Paths.h"
#include "PolicyFileFixture.h"
#include "PolicyStore.h"
#include "Registry.h"
#include "TestSupport.h"
#include "UserSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <sstream>

namespace {

using Getter = int (TUser::*)() const;
using Setter = void (TUser::*)(int) const;

// One on/off setting of TUser: its getter and setter member pointers, the subkey it lives under
// and each value name the setter writes. The tests loop over these rows, so one table drives every
// switch check and a new row is checked by all of them.
struct SwitchRow {
  const char *label;
  Getter get; // nullptr: the value is only written
  Setter set;
  const char *subkey;
  std::vector<const char *> names; // in the order they are written
};

// The rows are built on the first call and then shared by every test. Rows with several names are
// the ones the first-value reading test picks out. NoConfigure is skipped by the per-switch write
// test because it also writes into other subkeys.
const std::vector<SwitchRow> &SwitchRows() {
  static const std::vector<SwitchRow> rows = {
      {"NoRun", &TUser::GetNoRun, &TUser::SetNoRun, kExplorer, {"NoRun"}},
      {"NoFind", &TUser::GetNoFind, &TUser::SetNoFind, kExplorer, {"NoFind"}},
      {"NoDesktop", &TUser::GetNoDesktop, &TUser::SetNoDesktop, kExplorer, {"NoDesktop"}},
      {"NoSetFolders", &TUser::GetNoSetFolders, &TUser::SetNoSetFolders, kExplorer, {"NoSetFolders"}},
      {"NoSetTaskbar", nullptr, &TUser::SetNoSetTaskbar, kExplorer, {"NoSetTaskbar"}},
      {"NoDrives", &TUser::GetNoDrives, &TUser::SetNoDrives, kExplorer, {"NoDrives"}},
      {"RestrictRun", &TUser::GetRestrictRun, &TUser::SetRestrictRun, kExplorer, {"RestrictRun"}},
      {"NoPrinterChanges", &TUser::GetNoPrinterChanges, &TUser::SetNoPrinterChanges, kExplorer,
       {"NoAddPrinter", "NoDeletePrinter"}},
      {"DisableRegistryTools", &TUser::GetDisableRegistryTools, &TUser::SetDisableRegistryTools,
       kSystem, {"DisableRegistryTools"}},
      {"NoDispSettingsPage", &TUser::GetNoDispSettingsPage, &TUser::SetNoDispSettingsPage, kSystem,
       {"NoDispSettingsPage"}},
      {"NoSystemPages", &TUser::GetNoSystemPages, &TUser::SetNoSystemPages, kSystem,
       {"NoDevMgrPage", "NoFileSysPage", "NoVirtMemPage"}},
      {"NoPasswordPages", &TUser::GetNoPasswordPages, &TUser::SetNoPasswordPages, kSystem,
       {"NoProfilePage", "NoAdminPage"}},
      {"NoNetSetup", &TUser::GetNoNetSetup, &TUser::SetNoNetSetup, kNetwork, {"NoNetSetup"}},
      {"NoDOS", &TUser::GetNoDOS, &TUser::SetNoDOS, kDos, {"Disabled"}},
      {"NoRealMode", &TUser::GetNoRealMode, &TUser::SetNoRealMode, kDos, {"NoRealMode"}},
      {"NoConfigure", &TUser::GetNoConfigure, &TUser::SetNoConfigure, kPreferences, {"NoConfigure"}},
  };
  return rows;
}

using StrGetter = std::string (TUser::*)() const;
using StrSetter = void (TUser::*)(const std::string &) const;

// One string setting. name is also the registry value name that the tests read under subkey.
struct StringRow {
  const char *name;
  StrGetter get;
  StrSetter set;
  const char *subkey;
  bool emptyDeletes; // an empty argument deletes the value instead of storing ""
};

// emptyDeletes is true only for Start Menu and Recent. The other rows store a zero-length REG_SZ
// when given "".
const StringRow kStringRows[] = {
    {"Programs", &TUser::GetProgramsFolder, &TUser::SetProgramsFolder, kShellFolders, false},
    {"Start Menu", &TUser::GetStartMenuFolder, &TUser::SetStartMenuFolder, kShellFolders, true},
    {"Desktop", &TUser::GetDesktopFolder, &TUser::SetDesktopFolder, kShellFolders, false},
    {"Favorites", &TUser::GetFavoritesFolder, &TUser::SetFavoritesFolder, kShellFolders, false},
    {"Recent", &TUser::GetRecentFolder, &TUser::SetRecentFolder, kShellFolders, true},
    {"UserIcon", &TUser::GetIconFile, &TUser::SetIconFile, kPreferences, false},
};

// The four bytes of v in memory order, which is exactly what a REG_DWORD value's data holds. For
// example, Dword(1) on little-endian Windows is 01 00 00 00.
std::string Dword(int v) { return std::string(reinterpret_cast<const char *>(&v), 4); }

class UserSettingsTest : public TOpenPolicyFileTest {
protected:
  UserSettingsTest() : TOpenPolicyFileTest("QvSettingsTest.exe") {}
  // The base fixture's setup runs first and then ResetUserKey, so every test starts with Bob's key
  // present and empty.
  void SetUp() override {
    TOpenPolicyFileTest::SetUp();
    ResetUserKey();
  }

  // The user's key, present and without subkeys or values.
  void ResetUserKey() {
    // Deleting the whole tree drops subkeys and values left by an earlier case. Recreating the key
    // afterwards means a setter never has to create Bob's own key, so only the subkeys it writes
    // show up.
    DeleteKeyTree(HKEY_LOCAL_MACHINE, UserKey());
    HKEY k;
    // A failed ASSERT inside this void helper returns only from the helper; the calling test then
    // goes on.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, UserKey().c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &k, nullptr));
    RegCloseKey(k);
  }
  // Bob's key under the users key. The tests read and dump it directly, so it must be where bob's
  // setters write.
  std::string UserKey() const { return UsersKeyName + "\\Bob"; }
  std::string Sub(const char *subkey) const { return UserKey() + "\\" + subkey; }
  // Bob's whole tree as text. Whole dumps are compared as strings to detect any change, and
  // ValueLines extracts the value lines from them.
  std::string Dump() const { return DumpKey(HKEY_LOCAL_MACHINE, UserKey()); }
  // Makes the user's subkey volatile, with volatile children named keep: any
  // other child then cannot be created (a volatile key takes only volatile
  // children), so opening it fails as a key the registry refuses would.
  void BlockNewKeysUnder(const std::string &subkey, std::vector<std::string> keep) {
    // parent is the full path of the subkey, and grand is everything before its last backslash.
    // For the Policies subkey, grand is Bob's ...\CurrentVersion key. grand is created as an
    // ordinary key so that the volatile key has a normal parent.
    std::string parent = Sub(subkey.c_str());
    std::string grand = parent.substr(0, parent.rfind('\\'));
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, grand.c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &k, nullptr));
    RegCloseKey(k);
    // The empty entry placed first stands for parent itself, so parent is created volatile before
    // any of its children.
    keep.insert(keep.begin(), "");
    for (const std::string &child : keep) {
      std::string path = child.empty() ? parent : parent + "\\" + child;
      // If the key already exists, RegCreateKeyEx just opens it and ignores REG_OPTION_VOLATILE.
      // The helper therefore relies on ResetUserKey having emptied Bob's tree.
      ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr,
                                               REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &k, nullptr));
      RegCloseKey(k);
    }
  }

  // The user under test. Its setters must write below UserKey(), the key that Dump and Sub read.
  TUser bob{"Bob"};
};

// Getters on an empty key give 0 and "", and reading alone leaves the six subkeys created. The
// last check shows that those reads created keys but no values.
TEST_F(UserSettingsTest, AUserWithoutSettingsReadsZeroAndEmptyAndGetsTheSixKeys) {
  for (const SwitchRow &r : SwitchRows()) {
    SCOPED_TRACE(r.label);
    // Rows with a null getter, such as NoSetTaskbar, are write-only and are not read here.
    if (r.get) {
      EXPECT_EQ(0, (bob.*r.get)());
    }
  }
  for (const StringRow &r : kStringRows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ("", (bob.*r.get)());
  }
  for (const char *subkey : {kExplorer, kSystem, kNetwork, kDos, kShellFolders, kPreferences}) {
    SCOPED_TRACE(subkey);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, Sub(subkey)));
  }
  EXPECT_TRUE(ValueLines(Dump()).empty()); // reading wrote nothing
}

TEST_F(UserSettingsTest, EverySwitchWritesExactlyItsValuesAsFourByteDwords) {
  for (const SwitchRow &r : SwitchRows()) {
    if (std::string(r.label) == "NoConfigure") continue; // writes into three keys: below
    // Each switch is set first to 1 and then to 0, and the dump must list exactly its DWORD lines
    // with that number. A leftover 1 from the previous write would show up as an extra line.
    for (int v : {1, 0}) {
      SCOPED_TRACE(std::string(r.label) + " = " + std::to_string(v));
      ResetUserKey();
      (bob.*r.set)(v);
      std::vector<std::string> expected;
      for (const char *name : r.names) expected.push_back(DwordLine(Sub(r.subkey), name, v));
      // Sorting expected makes the comparison independent of the order in which the row lists its
      // names.
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(expected, ValueLines(Dump()));
      if (r.get) {
        EXPECT_EQ(v, (bob.*r.get)());
      }
    }
  }
}

// Refused values must not create the subkey, nor even Bob's Software key. After that, a value
// stored as 1 must survive a refused write byte for byte.
TEST_F(UserSettingsTest, OutOfRangeArgumentsOpenNothingAndWriteNothing) {
  for (const SwitchRow &r : SwitchRows()) {
    // NoDrives takes a bit mask, so only negative numbers are refused for it. The values 2,
    // INT_MAX and 256 are added only for the plain switches.
    bool mask = std::string(r.label) == "NoDrives";
    std::vector<int> refused = {-1, INT_MIN};
    if (!mask) refused.insert(refused.end(), {2, INT_MAX, 256});
    for (int v : refused) {
      SCOPED_TRACE(std::string(r.label) + " = " + std::to_string(v));
      ResetUserKey();
      (bob.*r.set)(v);
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Sub(r.subkey)));
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UserKey() + "\\Software"));
      // A stored setting stays as it was.
      (bob.*r.set)(1);
      // The 1 just written gives the refused write something it could clobber. before holds the
      // whole tree for comparison.
      std::string before = Dump();
      (bob.*r.set)(v);
      EXPECT_EQ(before, Dump());
    }
  }
}

TEST_F(UserSettingsTest, NoDrivesTakesAnyMaskOfZeroOrMore) {
  // Each mask, up to INT_MAX (the largest value an int setter can pass), must come back as a
  // REG_DWORD with exactly its four bytes and read back unchanged.
  for (int mask : {0, 1, 0x4, 0x3FFFFFF, 0x4000000, INT_MAX}) {
    SCOPED_TRACE(mask);
    bob.SetNoDrives(mask);
    DWORD type;
    std::string data;
    ASSERT_TRUE(GetRawValue(HKEY_LOCAL_MACHINE, Sub(kExplorer), "NoDrives", type, data));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(Dword(mask), data);
    EXPECT_EQ(mask, bob.GetNoDrives());
  }
}

// Only rows with two or more names are used. The getter consults names[0] alone: flipping just
// that value after setting 1, and again after setting 0, flips what is read.
TEST_F(UserSettingsTest, ASettingOfSeveralValuesIsReadFromTheFirstAlone) {
  for (const SwitchRow &r : SwitchRows()) {
    if (r.names.size() < 2) continue;
    SCOPED_TRACE(r.label);
    ResetUserKey();
    (bob.*r.set)(1);
    // Another program clears only the first value: the setting reads as off.
    ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, Sub(r.subkey), r.names[0], REG_DWORD, Dword(0)));
    EXPECT_EQ(0, (bob.*r.get)());
    // And the other way round.
    (bob.*r.set)(0);
    ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, Sub(r.subkey), r.names[0], REG_DWORD, Dword(1)));
    EXPECT_EQ(1, (bob.*r.get)());
  }
}

TEST_F(UserSettingsTest, NoConfigureSetsItselfAndTheFiveControlPanelSettings) {
  for (int v : {1, 0}) {
    SCOPED_TRACE(v);
    ResetUserKey();
    bob.SetNoConfigure(v);
    // The single call writes ten values over four subkeys: its own in Preferences plus every value
    // of the five Control Panel rows, all with the same number.
    std::vector<std::string> expected = {
        DwordLine(Sub(kPreferences), "NoConfigure", v),     DwordLine(Sub(kSystem), "NoDispSettingsPage", v),
        DwordLine(Sub(kExplorer), "NoAddPrinter", v), DwordLine(Sub(kExplorer), "NoDeletePrinter", v),
        DwordLine(Sub(kSystem), "NoDevMgrPage", v),   DwordLine(Sub(kSystem), "NoFileSysPage", v),
        DwordLine(Sub(kSystem), "NoVirtMemPage", v),  DwordLine(Sub(kNetwork), "NoNetSetup", v),
        DwordLine(Sub(kSystem), "NoProfilePage", v),  DwordLine(Sub(kSystem), "NoAdminPage", v)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, ValueLines(Dump()));
    EXPECT_EQ(v, bob.GetNoConfigure());
  }
  // The five on their own leave NoConfigure alone, and it is read by itself.
  ResetUserKey();
  bob.SetNoDispSettingsPage(1);
  bob.SetNoPrinterChanges(1);
  bob.SetNoSystemPages(1);
  bob.SetNoNetSetup(1);
  bob.SetNoPasswordPages(1);
  DWORD type;
  std::string data;
  // GetRawValue returning false means the value is absent, not stored as 0.
  EXPECT_FALSE(GetRawValue(HKEY_LOCAL_MACHINE, Sub(kPreferences), "NoConfigure", type, data));
  EXPECT_EQ(0, bob.GetNoConfigure());
}

TEST_F(UserSettingsTest, NoConfigureStopsAtTheFirstFailingWriteInItsOrder) {
  // Explorer and System policies exist, but the Network policies key cannot be
  // created: the network setting, fourth of the five, fails.
  BlockNewKeysUnder("Software\\Microsoft\\Windows\\CurrentVersion\\Policies", {"Explorer", "System"});
  try {
    bob.SetNoConfigure(1);
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException &e) {
    // The message names the value that failed to be written, not its key.
    EXPECT_STREQ("Failed to set data for 'NoNetSetup'", e.what());
  }
  std::vector<std::string> expected = {
      DwordLine(Sub(kPreferences), "NoConfigure", 1),     DwordLine(Sub(kSystem), "NoDispSettingsPage", 1),
      DwordLine(Sub(kExplorer), "NoAddPrinter", 1), DwordLine(Sub(kExplorer), "NoDeletePrinter", 1),
      DwordLine(Sub(kSystem), "NoDevMgrPage", 1),   DwordLine(Sub(kSystem), "NoFileSysPage", 1),
      DwordLine(Sub(kSystem), "NoVirtMemPage", 1)};
  std::sort(expected.begin(), expected.end());
  // expected lists only the values written before NoNetSetup. Any write ordered after it that ran
  // would add a line.
  EXPECT_EQ(expected, ValueLines(Dump())); // the password pages were not reached
}

TEST_F(UserSettingsTest, AKeyThatCannotBeCreatedReadsAsUnsetAndRefusesWrites) {
  // Both Policies and Explorer are blocked with no children, so none of the settings' subkeys
  // beneath them can be created. Getters then give their defaults, and setters throw naming the
  // value.
  BlockNewKeysUnder("Software\\Microsoft\\Windows\\CurrentVersion\\Policies", {});
  BlockNewKeysUnder("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", {});
  EXPECT_EQ(0, bob.GetNoRun());
  EXPECT_EQ(0, bob.GetNoSystemPages());
  EXPECT_EQ("", bob.GetProgramsFolder());
  // Each entry pairs the value name expected in the message with a write that reaches it.
  // SetNoPrinterChanges reports NoAddPrinter, its first value.
  struct {
    const char *name;
    std::function<void()> write;
  } writes[] = {
      {"NoRun", [&] { bob.SetNoRun(1); }},
      {"NoAddPrinter", [&] { bob.SetNoPrinterChanges(0); }},
      {"NoDrives", [&] { bob.SetNoDrives(3); }},
      {"Programs", [&] { bob.SetProgramsFolder("C:\\P"); }},
      {"Recent", [&] { bob.SetRecentFolder("C:\\R"); }},
  };
  for (auto &w : writes) {
    SCOPED_TRACE(w.name);
    try {
      w.write();
      ADD_FAILURE() << "no error";
    } catch (const ERegistryException &e) {
      EXPECT_EQ(std::string("Failed to set data for '") + w.name + "'", e.what());
    }
  }
  EXPECT_NO_THROW(bob.SetStartMenuFolder("")); // a deletion does nothing
  EXPECT_TRUE(ValueLines(Dump()).empty());
}

TEST_F(UserSettingsTest, ValuesOfTheWrongTypeRaiseNamingTheValue) {
  // A REG_SZ holding "1" where a DWORD is expected must raise rather than be parsed.
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, Sub(kExplorer), "NoRun", REG_SZ, "1"));
  try {
    bob.GetNoRun();
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException &e) {
    EXPECT_STREQ("Invalid data type for 'NoRun'", e.what());
  }
  // The same four bytes are stored under each non-string type and all are refused. REG_EXPAND_SZ
  // is accepted, as the NUL test below shows.
  for (DWORD type : {static_cast<DWORD>(REG_DWORD), static_cast<DWORD>(REG_BINARY),
                     static_cast<DWORD>(REG_MULTI_SZ)}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, Sub(kShellFolders), "Programs", type, Dword(1)));
    try {
      bob.GetProgramsFolder();
      ADD_FAILURE() << "no error";
    } catch (const ERegistryException &e) {
      EXPECT_STREQ("Invalid data type for 'Programs'", e.what());
    }
  }
}

TEST_F(UserSettingsTest, StringsAreStoredUnchangedWithoutATerminatingNul) {
  // The paths cover a long path, whitespace at both ends, a relative name and bytes above 0x7F.
  // Each must be stored as REG_SZ with its exact length and read back unchanged.
  const std::string paths[] = {"C:\\WINDOWS\\Profiles\\Bob\\Start Menu\\Programs", "  padded \t",
                               "relative", "C:\\icons\\\xe9t\xe9.ico"};
  for (const StringRow &r : kStringRows) {
    for (const std::string &path : paths) {
      SCOPED_TRACE(std::string(r.name) + ": " + path);
      (bob.*r.set)(path);
      DWORD type;
      std::string data;
      ASSERT_TRUE(GetRawValue(HKEY_LOCAL_MACHINE, Sub(r.subkey), r.name, type, data));
      EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
      EXPECT_EQ(path, data); // exactly the characters, no NUL
      EXPECT_EQ(path, (bob.*r.get)());
    }
  }
}

// "C:\\x" is stored first so that the empty write has a value to delete or overwrite. Either way
// the getter must then read "".
TEST_F(UserSettingsTest, EmptyStringsAreStoredEmptyOrDeletedByRow) {
  for (const StringRow &r : kStringRows) {
    SCOPED_TRACE(r.name);
    (bob.*r.set)("C:\\x");
    (bob.*r.set)("");
    DWORD type;
    std::string data;
    bool present = GetRawValue(HKEY_LOCAL_MACHINE, Sub(r.subkey), r.name, type, data);
    if (r.emptyDeletes) {
      EXPECT_FALSE(present);
      // Deleting the already-deleted value must not throw.
      EXPECT_NO_THROW((bob.*r.set)("")); // deleting a missing value is no error
    } else {
      ASSERT_TRUE(present);
      EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
      EXPECT_EQ(0u, data.size());
    }
    EXPECT_EQ("", (bob.*r.get)());
  }
}

TEST_F(UserSettingsTest, StringsAreReadToTheirFirstNulAndNotExpanded) {
  // Literals with an embedded NUL are built with an explicit length, since the one-argument
  // constructor would stop at the NUL. The getter stops at the first NUL, so a leading NUL reads
  // as "", and %...% text is returned unexpanded.
  struct {
    DWORD type;
    std::string stored, read;
  } cases[] = {
      {REG_SZ, std::string("C:\\a\0junk", 9), "C:\\a"},
      {REG_SZ, std::string("C:\\a\0", 5), "C:\\a"},
      {REG_SZ, std::string("\0C:\\a", 5), ""},
      {REG_EXPAND_SZ, "%USERPROFILE%\\Desktop", "%USERPROFILE%\\Desktop"},
      {REG_EXPAND_SZ, std::string("%windir%\0", 9), "%windir%"},
  };
  for (const StringRow &r : kStringRows) {
    for (auto &c : cases) {
      SCOPED_TRACE(std::string(r.name) + ": " + c.read);
      ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, Sub(r.subkey), r.name, c.type, c.stored));
      EXPECT_EQ(c.read, (bob.*r.get)());
    }
  }
}

// Carol, added through TUsers, gets a path in WindowsDirectory()'s Profiles folder. Ghost was
// never added: it reads "", yet leaves an empty profile-list entry, which RemoveUser then deletes.
TEST_F(UserSettingsTest, TheProfileFolderComesFromTheMachinesProfileList) {
  TUsers users;
  TUser &carol = users.AddUser("Carol");
  EXPECT_EQ(WindowsDirectory() + "Profiles\\Carol", carol.GetProfileImagePath());

  std::string ghostEntry = std::string(kProfileListKey) + "\\Ghost";
  EXPECT_EQ("", TUser("Ghost").GetProfileImagePath());
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, ghostEntry));
  EXPECT_TRUE(ValueLines(DumpKey(HKEY_LOCAL_MACHINE, ghostEntry)).empty());
  // Removing the user takes the stray entry away again.
  users.RemoveUser("Ghost");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ghostEntry));
}

// --- What the Windows shell reads ---

// Copies every key and value below from into to (created as needed).
void CopyTree(HKEY from, HKEY to) {
  // The name buffer holds the longest key name the registry allows plus its NUL. Any error from
  // the enumeration, including running out of items, ends the loop.
  char name[16384];
  std::vector<BYTE> data(1 << 16);
  for (DWORD i = 0;; ++i) {
    // nlen and dlen are in/out arguments, reset to the buffer sizes on every pass because each
    // call overwrites them with the lengths it returned.
    DWORD nlen = sizeof name, dlen = static_cast<DWORD>(data.size()), type = 0;
    if (RegEnumValueA(from, i, name, &nlen, nullptr, &type, data.data(), &dlen) != ERROR_SUCCESS)
      break;
    // Exactly dlen bytes are copied with the original type, so data without a terminating NUL
    // stays as stored.
    RegSetValueExA(to, name, 0, type, data.data(), dlen);
  }
  for (DWORD i = 0;; ++i) {
    DWORD nlen = sizeof name;
    if (RegEnumKeyExA(from, i, name, &nlen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    HKEY f, t;
    // A subkey that cannot be opened for reading is skipped. A subkey that cannot be created in to
    // is skipped with its whole subtree.
    if (RegOpenKeyExA(from, name, 0, KEY_READ, &f) != ERROR_SUCCESS) continue;
    if (RegCreateKeyExA(to, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &t, nullptr) ==
        ERROR_SUCCESS) {
      CopyTree(f, t);
      RegCloseKey(t);
    }
    RegCloseKey(f);
  }
}

// What Windows does at logon: the user's Policies branch of the policy file
// becomes the logged-on user's own.
void ApplyAtLogon(const std::string &userKey) {
  // Only this branch is copied. The user's other keys in the policy file take no part in the shell
  // checks.
  const std::string policies = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies";
  HKEY from, to;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, (userKey + "\\" + policies).c_str(), 0,
                                         KEY_READ, &from));
  // Clearing HKCU's Policies first stops values from an earlier case from mixing with this user's.
  DeleteKeyTree(HKEY_CURRENT_USER, policies);
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, policies.c_str(), 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &to, nullptr));
  CopyTree(from, to);
  RegCloseKey(to);
  RegCloseKey(from);
}

// shell32's SHRestricted, which the shell asks before it offers Run, Find or a drive.
using SHRestrictedFn = DWORD(WINAPI *)(DWORD);
// Loads shell32 and returns its export found by ordinal, or nullptr when either step fails. The
// library is never freed, so the pointer stays usable for the rest of the process.
SHRestrictedFn ShellRestricted() {
  HMODULE shell = LoadLibraryA("shell32.dll");
  if (!shell) return nullptr;
  auto fn = reinterpret_cast<SHRestrictedFn>(
      reinterpret_cast<void *>(GetProcAddress(shell, MAKEINTRESOURCEA(100))));
  return fn;
}

const DWORD kRestNoRun = 0x1, kRestNoFind = 0x80, kRestNoDrives = 0x100;

// The shell keeps each answer for the life of the process: one picture per case.
void ExpectShellSees(const TUser &user, int noRun, int noFind, int noDrives) {
  // The three values are written through the setters. Unloading the policy file puts them into the
  // file, and reloading it as a hive reads them back. Copying the user's Policies to HKCU then
  // shows them to the shell, whose answers must equal the numbers written.
  user.SetNoRun(noRun);
  user.SetNoFind(noFind);
  user.SetNoDrives(noDrives);
  // Through the file: written on close, read back from the reloaded hive.
  ASSERT_TRUE(UnloadPolicyFile());
  ASSERT_TRUE(FileExists(PolicyFileName));
  ASSERT_TRUE(LoadPolicyFile());
  ASSERT_EQ(TPolicyOpenState::Hive, PolicyOpenState());
  ApplyAtLogon(user.KeyPath());

  SHRestrictedFn restricted = ShellRestricted();
  ASSERT_NE(nullptr, restricted) << "shell32 has no SHRestricted";
  EXPECT_EQ(static_cast<DWORD>(noRun), restricted(kRestNoRun));
  EXPECT_EQ(static_cast<DWORD>(noFind), restricted(kRestNoFind));
  EXPECT_EQ(static_cast<DWORD>(noDrives), restricted(kRestNoDrives));
}

TEST_F(UserSettingsTest, TheShellSeesRunRestrictedAndSomeDrivesHidden) {
  ExpectShellSees(bob, 1, 0, 0x0C); // C: and D:
}

TEST_F(UserSettingsTest, TheShellSeesFindRestrictedAndEveryDriveHidden) {
  ExpectShellSees(bob, 0, 1, 0x3FFFFFF);
}
} // namespace
