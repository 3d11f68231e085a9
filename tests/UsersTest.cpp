// The user list: load, find, add with profile, remove.
#include "Exceptions.h"
#include "Paths.h"
#include "PolicyFileFixture.h"
#include "PolicyStore.h"
#include "TestSupport.h"
#include "UserSettings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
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

TEST_F(UsersTest, AnEmptyOrMissingUsersKeyGivesAnEmptyListAndCreatesTheKey) {
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UsersKeyName));
  TUsers users;
  EXPECT_EQ(0, users.Count());
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UsersKeyName));
  EXPECT_EQ(nullptr, users.FindUser(""));
  EXPECT_THROW(users.Items(0), EListError);
}

TEST_F(UsersTest, FindUserFoldsOnlyTheLettersAToZ) {
  TUsers users;
  users.AddUser("alice");
  users.AddUser("\xe9milie"); // é
  struct {
    const char *query;
    const char *found;
  } cases[] = {{"ALICE", "alice"},  {"Alice", "alice"}, {"Alice ", nullptr},
               {"alic", nullptr},   {"\xe9MILIE", "\xe9milie"}, {"\xc9MILIE", nullptr}};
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
}

TEST_F(UsersTest, AddUserCreatesKeyProfileFolderUserDatAndProfileEntry) {
  TUsers users;
  TUser &bob = users.AddUser("Bob");
  EXPECT_EQ("Bob", bob.Name);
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

TEST_F(UsersTest, AddingAKnownNameInAnyCaseRaisesAndWritesNothing) {
  TUsers users;
  users.AddUser("Bob");
  std::string before = DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName) + DumpKey(HKEY_LOCAL_MACHINE, kProfileListKey);
  try {
    users.AddUser("BOB");
    ADD_FAILURE() << "accepted";
  } catch (const Exception &e) {
    EXPECT_STREQ("There is already a user with this name", e.what());
  }
  EXPECT_EQ(1, users.Count());
  EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName) + DumpKey(HKEY_LOCAL_MACHINE, kProfileListKey));
}

TEST_F(UsersTest, NamesThatCannotBeKeysOrFoldersAreRefusedWithNothingCreated) {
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
  EXPECT_EQ("", users.CheckNewUserName(std::string(longest, 'n')));
  EXPECT_EQ(0, users.Count());
  EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName) + DumpKey(HKEY_LOCAL_MACHINE, kProfileListKey));
  EXPECT_FALSE(FolderExists(ProfileDir(tooLong)));
  // The longest name that is taken can have every setting written.
  const std::string name(longest, 'n');
  TUser &u = users.AddUser(name);
  EXPECT_NO_THROW(u.AddAllowedApp("Quorv.exe"));
  EXPECT_NO_THROW(u.SetNoRun(1));
  EXPECT_NO_THROW(u.SetNoConfigure(1));
  EXPECT_NO_THROW(u.SetRecentFolder("C:\\R"));
  EXPECT_EQ(1, u.GetNoRun());
}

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

  std::string before = DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName);
  users.RemoveUser("Nobody");
  users.RemoveUser("");
  EXPECT_EQ(2, users.Count());
  EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName));
}

TEST_F(UsersTest, UsersSurviveTheCloseOfTheFile) {
  {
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
