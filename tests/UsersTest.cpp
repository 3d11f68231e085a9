// The user list: load, find, add with profile, remove.
#include "Exceptions.h"
#include "Paths.h"
#include "PolicyFileFixture.h"
#include "PolicyStore.h"
#include "TestSupport.h"
#include "PolicyCheck.h"
#include "UserSettings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// ProfileDir is the user's folder under WindowsDirectory()'s Profiles, and ProfileEntry the user's
// subkey of the profile list. AddUser is expected to fill both.
class UsersTest : public TOpenPolicyFileTest {
protected:
  UsersTest() : TOpenPolicyFileTest("QvUsersTest.exe") {}
  static std::string ProfileDir(const std::string &name) {
    return WindowsDirectory() + "Profiles\\" + name;
  }
  static std::string ProfileEntry(const std::string &name) {
    return std::string(kProfileListKey) + "\\" + name;
  }
};

// Creating a TUsers with no users key must create that key and give an empty list. FindUser("")
// then gives nullptr, and Items(0) throws EListError.
TEST_F(UsersTest, AnEmptyOrMissingUsersKeyGivesAnEmptyListAndCreatesTheKey) {
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UsersKeyName));
  TUsers users;
  EXPECT_EQ(0, users.Count());
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UsersKeyName));
  EXPECT_EQ(nullptr, users.FindUser(""));
  EXPECT_THROW(users.Items(0), EListError);
}

// Names are matched as case-insensitively as the registry opens keys and otherwise exactly. A
// trailing space or a prefix finds nobody.
TEST_F(UsersTest, FindUserTakesTwoNamesForOneUserExactlyWhenTheRegistryGivesThemOneKey) {
  TUsers users;
  users.AddUser("alice");
  users.AddUser("\xe9milie"); // e acute
  users.AddUser("Zo\xeb");     // e diaeresis
  struct {
    const char *query;
    const char *found;
  } cases[] = {{"ALICE", "alice"},  {"Alice", "alice"}, {"Alice ", nullptr},
               {"alic", nullptr},   {"\xe9MILIE", "\xe9milie"}, {"\xc9MILIE", "\xe9milie"},
               {"ZO\xcb", "Zo\xeb"}, {"Zoe", nullptr}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.query);
    TUser *u = users.FindUser(c.query);
    if (c.found) {
      ASSERT_NE(nullptr, u);
      EXPECT_EQ(c.found, u->Name);
    } else {
      EXPECT_EQ(nullptr, u);
    }
  }

  // Every character a name may hold, one user at a time: the list finds the
  // user under exactly the names whose key the registry opens as its key.
  HKEY usersKey;
  // The key is opened directly so the loop can create and probe names without going through
  // TUsers.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, UsersKeyName.c_str(), 0, KEY_ALL_ACCESS, &usersKey));
  // Removes the three users' keys so that each Load below sees only the single key being tested.
  for (const char *n : {"alice", "\xe9milie", "Zo\xeb"}) RegDeleteKeyA(usersKey, n);
  // folded counts pairs with c != d that the registry opens as one key. The letters a-z alone fold
  // both ways, giving 2 × 26 = 52, so a larger count shows folding beyond ASCII letters that
  // FindUser must match too.
  int folded = 0;
  // Every one-character suffix from space to 0xFF is tested, except backslash (a path separator in
  // key names) and 0x7F. Each in turn becomes the only user.
  for (int c = 0x20; c < 0x100; ++c) {
    if (c == '\\' || c == 0x7f) continue;
    std::string name = std::string("x") + static_cast<char>(c);
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(usersKey, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    RegCloseKey(k);
    // Load rebuilds the list from the registry, so it must hold this one key.
    users.Load();
    ASSERT_EQ(1, users.Count());
    for (int d = 0x20; d < 0x100; ++d) {
      if (d == '\\' || d == 0x7f) continue;
      std::string other = std::string("x") + static_cast<char>(d);
      // oneKey is true when the registry opens the other name as this user's key. FindUser must
      // agree for every such pair.
      bool oneKey = RegOpenKeyExA(usersKey, other.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS;
      if (oneKey) RegCloseKey(k);
      EXPECT_EQ(oneKey, users.FindUser(other) != nullptr) << std::hex << c << " " << d;
      folded += oneKey && c != d;
    }
    RegDeleteKeyA(usersKey, name.c_str());
  }
  RegCloseKey(usersKey);
  // Beyond a-z too (Wine, code page 1252: also 9a 9c 9e e0-fe but f7, ff with 8a 8c 8e c0-de but d7, 9f).
  EXPECT_GT(folded, 2 * 26);
}

TEST_F(UsersTest, AddUserCreatesKeyProfileFolderUserDatAndProfileEntry) {
  TUsers users;
  TUser &bob = users.AddUser("Bob");
  EXPECT_EQ("Bob", bob.Name);
  // The new user is appended last, and the reference returned points at that list item.
  EXPECT_EQ(&bob, &users.Items(users.Count() - 1));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UsersKeyName + "\\Bob"));
  EXPECT_TRUE(FolderExists(ProfileDir("Bob")));
  EXPECT_TRUE(FileExists(ProfileDir("Bob") + "\\user.dat"));
  EXPECT_FALSE(ReadFileBytes(ProfileDir("Bob") + "\\user.dat").empty());
  DWORD type;
  std::string data;
  ASSERT_TRUE(GetRawValue(HKEY_LOCAL_MACHINE, ProfileEntry("Bob"), "ProfileImagePath", type, data));
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  EXPECT_EQ(ProfileDir("Bob"), data);
}

// Case variants of listed users are refused, and so is Carl, whose key exists only in the
// registry. CheckNewUserName and AddUser give the same words, and neither the hive nor the profile
// list changes.
TEST_F(UsersTest, AddingAKnownNameInAnyCaseRaisesAndWritesNothing) {
  TUsers users;
  users.AddUser("Bob");
  users.AddUser("Zo\xeb");
  // A user's key made behind the list's back is the registry's to tell.
  HKEY k;
  // Carl is created after the list was loaded, so Carl is not in it and Count stays 2. The refusal
  // therefore comes from the registry.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, (UsersKeyName + "\\Carl").c_str(), 0, nullptr,
                                           0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  RegCloseKey(k);
  std::string before = DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName) + DumpKey(HKEY_LOCAL_MACHINE, kProfileListKey);
  for (const char *name : {"BOB", "ZO\xcb", "zO\xeb", "CARL"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ("There is already a user with this name", users.CheckNewUserName(name));
    try {
      users.AddUser(name);
      ADD_FAILURE() << "accepted";
    } catch (const Exception &e) {
      EXPECT_STREQ("There is already a user with this name", e.what());
    }
  }
  EXPECT_EQ(2, users.Count());
  EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName) + DumpKey(HKEY_LOCAL_MACHINE, kProfileListKey));
}

TEST_F(UsersTest, AUserIsMarkedInTheFileAsBeingCreatedUntilItIsFinished) {
  TUsers users;
  // A plain AddUser clears the mark at once. With ToBeFinished, the mark names the user and the
  // folder AddUser made, until FinishAddingUser is called with that name in any case, or until
  // RemoveUser.
  EXPECT_EQ("", UserBeingCreated());
  users.AddUser("Ann"); // nothing more to come: finished at once
  EXPECT_EQ("", UserBeingCreated());
  users.AddUser("Bob", TUsers::ToBeFinished);
  // The mark is in the file itself before the profile is made.
  EXPECT_EQ("Bob", UserBeingCreated());
  EXPECT_EQ(ProfileDir("Bob"), FolderMadeForUserBeingCreated());
  ASSERT_TRUE(FileExists(PolicyFileName));
  users.FinishAddingUser("BOB");
  EXPECT_EQ("", UserBeingCreated());
  EXPECT_EQ("", FolderMadeForUserBeingCreated());

  // A folder that was there before is not the new user's to lose.
  CreateDirectoryA((WindowsDirectory() + "Profiles").c_str(), nullptr);
  // Cleo's folder already exists, so no folder is recorded as made for her, and removing her must
  // not take it.
  CreateDirectoryA(ProfileDir("Cleo").c_str(), nullptr);
  users.AddUser("Cleo", TUsers::ToBeFinished);
  EXPECT_EQ("Cleo", UserBeingCreated());
  EXPECT_EQ("", FolderMadeForUserBeingCreated());
  users.FinishAddingUser("Bob"); // another user's end leaves the mark
  EXPECT_EQ("Cleo", UserBeingCreated());
  users.RemoveUser("cleo");
  EXPECT_EQ("", UserBeingCreated());
  EXPECT_EQ(2, users.Count());
}

TEST_F(UsersTest, AUserWhoseMarkCannotReachTheFileIsNotCreated) {
  TUsers users;
  // The console's files hold its password beside where the mark goes.
  SetRawValue(HKEY_LOCAL_MACHINE, HiveKeyName + "\\Config", "Mode", REG_SZ, "x");
  std::string before = DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName) + DumpKey(HKEY_LOCAL_MACHINE, kProfileListKey);
  // Every save is refused through this hook, so AddUser throws with a message starting with the
  // user's name. The hook is cleared right after so later tests save normally.
  BeforePolicyReplace = [](const std::string &) { return false; };
  try {
    users.AddUser("Bob");
    ADD_FAILURE() << "accepted";
  } catch (const Exception &e) {
    EXPECT_EQ(0u, std::string(e.what()).find("The user \"Bob\" has not been created: ")) << e.what();
  }
  BeforePolicyReplace = nullptr;
  EXPECT_EQ(0, users.Count());
  EXPECT_EQ("", UserBeingCreated());
  EXPECT_FALSE(FolderExists(ProfileDir("Bob")));
  // The save's own record of what it wrote may stay from the attempt; it is
  // written anew at every save and holds nothing of the users.
  auto withoutRecord = [](const std::string &dump) {
    // kept holds only the dump lines that mention neither kSavedUsersValue nor a key ending in
    // kWrittenKey.
    std::string kept, line;
    for (size_t at = 0; at < dump.size(); at += line.size() + 1) {
      // On the last line, which has no '\n', find returns npos and substr takes the rest. at then
      // passes the end and ends the loop.
      line = dump.substr(at, dump.find('\n', at) - at);
      if (line.find(kSavedUsersValue) == std::string::npos && line.find(std::string("\\") + kWrittenKey + "]") == std::string::npos)
        kept += line + "\n";
    }
    return kept;
  };
  EXPECT_EQ(withoutRecord(before),
            withoutRecord(DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName) + DumpKey(HKEY_LOCAL_MACHINE, kProfileListKey)));
}

TEST_F(UsersTest, NamesThatCannotBeKeysOrFoldersAreRefusedWithNothingCreated) {
  // The refused names have a leading or trailing space or a trailing dot, path or wildcard
  // characters, or control characters, or they are device names in any case, even with an
  // extension. Each throws and creates nothing.
  const char *refused[] = {"", " lead", "trail ", "dot.", ".", "..", "a\\b", "a/b", "c:d",
                           "st*r", "q?", "quo\"te", "<x", "x>", "pi|pe", "tab\there", "bell\a",
                           "CON", "prn", "Aux", "nul", "COM1", "lpt9", "con.txt"};
  TUsers users;
  std::string before = DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName) + DumpKey(HKEY_LOCAL_MACHINE, kProfileListKey);
  for (const char *name : refused) {
    SCOPED_TRACE(name);
    EXPECT_THROW(users.AddUser(name), Exception);
    EXPECT_EQ(0, users.Count());
  }
  EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName) + DumpKey(HKEY_LOCAL_MACHINE, kProfileListKey));
  EXPECT_FALSE(FolderExists(ProfileDir("dot")));
  // Near misses are ordinary names.
  for (const char *name : {"Bob Smith", "COM10", "conrad", "a.b", "\xe9t\xe9"}) {
    // Each near miss must be accepted without throwing.
    SCOPED_TRACE(name);
    EXPECT_NO_THROW(users.AddUser(name));
  }
}

TEST_F(UsersTest, ANameWhoseKeysWouldPassThePathLimitIsRefusedAndTheLongestOneWorks) {
  // The deepest key: <UsersKeyName>\<name>\...\Policies\Explorer\RestrictRun.
  const size_t longest = kMaxKeyPath - UsersKeyName.size() - 2 - strlen(kAllowedAppsKey);
  TUsers users;
  std::string before = DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName) + DumpKey(HKEY_LOCAL_MACHINE, kProfileListKey);
  const std::string tooLong(longest + 1, 'n');
  try {
    users.AddUser(tooLong);
    ADD_FAILURE() << "no refusal";
  } catch (const Exception &e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("too long")) << e.what();
    EXPECT_NE(std::string::npos, std::string(e.what()).find("at most " + std::to_string(longest) + " characters"))
        << e.what();
    // The check that the wizards make at Next says the same.
    EXPECT_EQ(e.what(), users.CheckNewUserName(tooLong));
  }
  // CheckNewUserName returns "" for an acceptable name.
  EXPECT_EQ("", users.CheckNewUserName(std::string(longest, 'n')));
  EXPECT_EQ(0, users.Count());
  EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName) + DumpKey(HKEY_LOCAL_MACHINE, kProfileListKey));
  EXPECT_FALSE(FolderExists(ProfileDir(tooLong)));
  // The longest name that is taken can have every setting written.
  const std::string name(longest, 'n');
  // At the longest accepted name, even the deepest writes (the allowed apps and NoConfigure's
  // keys) succeed.
  TUser &u = users.AddUser(name);
  EXPECT_NO_THROW(u.AddAllowedApp("Quorv.exe"));
  EXPECT_NO_THROW(u.SetNoRun(1));
  EXPECT_NO_THROW(u.SetNoConfigure(1));
  EXPECT_NO_THROW(u.SetRecentFolder("C:\\R"));
  EXPECT_EQ(1, u.GetNoRun());
}

// A user.dat already in the folder is kept. The stale "old" path in the profile entry is replaced
// by the real folder.
TEST_F(UsersTest, AnExistingProfileKeepsItsUserDatAndGetsItsEntryRewritten) {
  CreateDirectoryA((WindowsDirectory() + "Profiles").c_str(), nullptr);
  CreateDirectoryA(ProfileDir("Carol").c_str(), nullptr);
  WriteFileBytes(ProfileDir("Carol") + "\\user.dat", "keep me");
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, ProfileEntry("Carol"), "ProfileImagePath", REG_SZ, "old"));
  TUsers users;
  users.AddUser("Carol");
  EXPECT_EQ("keep me", ReadFileBytes(ProfileDir("Carol") + "\\user.dat"));
  DWORD type;
  std::string data;
  GetRawValue(HKEY_LOCAL_MACHINE, ProfileEntry("Carol"), "ProfileImagePath", type, data);
  EXPECT_EQ(ProfileDir("Carol"), data);
}

// RemoveUser deletes the user's whole key (including Amy's Software\X subkey) and profile entry,
// keeps the folder, and reloads the list.
TEST_F(UsersTest, RemoveUserDeletesKeysKeepsTheFolderAndReloads) {
  TUsers users;
  users.AddUser("Zed");
  users.AddUser("Amy");
  users.AddUser("Max");
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, UsersKeyName + "\\Amy\\Software\\X", "v", REG_DWORD,
                          std::string(4, '\0')));
  users.RemoveUser(users.Items(1).Name); // the reload frees the TUser the name came from
  EXPECT_EQ(2, users.Count());
  EXPECT_EQ(nullptr, users.FindUser("Amy"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UsersKeyName + "\\Amy"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ProfileEntry("Amy")));
  EXPECT_TRUE(FileExists(ProfileDir("Amy") + "\\user.dat"));
  // After a reload the order is the registry's (sorted under this platform).
  EXPECT_EQ("Max", users.Items(0).Name);
  EXPECT_EQ("Zed", users.Items(1).Name);

  // Unknown and empty names are ignored: the hive is left as it was.
  std::string before = DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName);
  users.RemoveUser("Nobody");
  users.RemoveUser("");
  EXPECT_EQ(2, users.Count());
  EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName));
}

// RemoveUserInPlace deletes the same things without reloading, so references to the other TUser
// objects stay valid and in place.
TEST_F(UsersTest, RemoveUserInPlaceDeletesTheSameAndKeepsTheOthersWhereTheyAre) {
  TUsers users;
  TUser &zed = users.AddUser("Zed");
  users.AddUser("Amy");
  TUser &max = users.AddUser("Max");
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, UsersKeyName + "\\Amy\\Software\\X", "v", REG_DWORD,
                          std::string(4, '\0')));
  users.RemoveUserInPlace("aMY"); // the registry's folding finds the key
  ASSERT_EQ(2, users.Count());
  EXPECT_EQ(&zed, &users.Items(0)) << "no reload: the others stay valid, in their places";
  EXPECT_EQ(&max, &users.Items(1));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UsersKeyName + "\\Amy"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ProfileEntry("Amy")));
  EXPECT_TRUE(FileExists(ProfileDir("Amy") + "\\user.dat"));

  std::string before = DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName);
  users.RemoveUserInPlace("Nobody");
  users.RemoveUserInPlace("");
  EXPECT_EQ(2, users.Count());
  EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName));
  // Removed one after another, they leave what the removal with reloads leaves.
  users.RemoveUserInPlace(zed.Name);
  // Once both are gone, a Load finds no users and no profile entries, as removal with reloads
  // would have left.
  users.RemoveUserInPlace(users.Items(0).Name);
  EXPECT_EQ(0, users.Count());
  users.Load();
  EXPECT_EQ(0, users.Count());
  for (const char *name : {"Zed", "Max"}) EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ProfileEntry(name))) << name;
}

TEST_F(UsersTest, UsersSurviveTheCloseOfTheFile) {
  {
    // The first list is destroyed before the file is unloaded. After the reload, a new list finds
    // both users under other cases.
    TUsers users;
    users.AddUser("Dora");
    users.AddUser("Ed");
  }
  UnloadPolicyFile();
  LoadPolicyFile();
  TUsers users;
  ASSERT_EQ(2, users.Count());
  EXPECT_NE(nullptr, users.FindUser("dora"));
  EXPECT_NE(nullptr, users.FindUser("ED"));
}
} // namespace
