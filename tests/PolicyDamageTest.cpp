// Nothing of the policy file is lost: a run that only read writes nothing, a
// file that loads but is damaged is told apart from a whole one, and the
// copies that failed saves keep go once a later save holds what they hold
// (or, when nothing can be written beside the file, wait in the temporary
// folder for the next start).
#include "Handles.h"
#include "HVRegistry.h"
#include "LeftOvers.h"
#include "PasswordHash.h"
#include "PasswordStore.h"
#include "Paths.h"
#include "PolicyCheck.h"
#include "PolicyStore.h"
#include "Strings.h"
#include "TestSupport.h"
#include "UserSettings.h"

#include <gtest/gtest.h>

namespace {
class PolicyDamageTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitPolicyNames(TestFolder() + "QvDamage.exe", WindowsDirectory());
    DeleteFileA(PolicyFileName.c_str());
  }
  void TearDown() override {
    BeforePolicyReplace = nullptr;
    UnloadPolicyFile(TPolicyClose::ReadOnly);
    DeleteFileA(PolicyFileName.c_str());
  }
  // A file of count users, each with a few settings, and a password.
  static void MakeFile(int count) {
    ASSERT_TRUE(LoadPolicyFile());
    WriteStoredPassword(MakePasswordHash("pw"));
    for (int i = 0; i < count; ++i) WriteUserSetting(Format("User%02d", i), i + 1);
    ASSERT_TRUE(UnloadPolicyFile()) << PolicyErrorText();
  }
  static void WriteUserSetting(const std::string &user, int value) {
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey(UsersKeyName + "\\" + user + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", true);
    reg.WriteInteger("NoRun", 1);
    reg.WriteInteger("NoDrives", value);
  }
  static int UserSetting(const std::string &user) {
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(UsersKeyName + "\\" + user + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", false))
      return -1;
    return reg.ReadIntegerOrZero("NoDrives");
  }
  // Saves the open hive as it is, without what a save of ours records, in
  // place of the file: as an earlier version, or another program, would.
  static void SaveAsIs() {
    std::string copy = TestFolder() + "asis.pol";
    DeleteFileA(copy.c_str());
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_EQ(ERROR_SUCCESS, reg.SaveKey(HiveKeyName, copy));
    UnloadPolicyFile(TPolicyClose::ReadOnly);
    ASSERT_TRUE(MoveFileExA(copy.c_str(), PolicyFileName.c_str(), MOVEFILE_REPLACE_EXISTING));
  }
  static std::vector<std::string> Files(const std::string &pattern) {
    std::vector<std::string> v;
    for (TFindFile f(pattern); f.Found(); f.Next()) v.push_back(f.Name());
    return v;
  }
  static std::string TempFolder() {
    char buf[MAX_PATH + 1] = "";
    GetTempPathA(sizeof buf, buf);
    return AddBackslash(buf);
  }
};

TEST_F(PolicyDamageTest, ARunThatOnlyReadsLeavesTheFileByteForByte) {
  MakeFile(3);
  const std::string before = ReadFileBytes(PolicyFileName);
  // Reading a user's settings creates the keys on its path; that is no change.
  ASSERT_TRUE(LoadPolicyFile());
  {
    TUsers users;
    ASSERT_EQ(3, users.Count());
    for (int i = 0; i < users.Count(); ++i) {
      users.Items(i).GetIconFile();
      users.Items(i).GetNoDOS();
      TStringList apps;
      users.Items(i).GetAllowedApps(apps);
    }
  }
  EXPECT_TRUE(SavePolicyFile());
  EXPECT_TRUE(UnloadPolicyFile(TPolicyClose::KeepChanges));
  EXPECT_EQ(before, ReadFileBytes(PolicyFileName));
  // A value written into the open file, by us or by another program, is a change.
  for (bool ours : {true, false}) {
    SCOPED_TRACE(ours ? "ours" : "another program's");
    ASSERT_TRUE(LoadPolicyFile());
    if (ours)
      WriteUserSetting("User01", 40);
    else
      ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, UsersKeyName + "\\User01\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer",
                              "NoDrives", REG_DWORD, std::string("\x29\0\0\0", 4)));
    EXPECT_TRUE(UnloadPolicyFile(TPolicyClose::KeepChanges));
    ASSERT_TRUE(LoadPolicyFile());
    EXPECT_EQ(ours ? 40 : 41, UserSetting("User01"));
    EXPECT_TRUE(PolicyFileDamage().empty()) << PolicyFileDamage();
    UnloadPolicyFile(TPolicyClose::ReadOnly);
  }
}

TEST_F(PolicyDamageTest, AFileThatLoadsButIsDamagedIsToldApartFromAWholeOne) {
  enum TMake { Whole, CutInALine, CutAtALineEnd, UserGone, EarlierVersionCut, EarlierVersion };
  struct {
    const char *name;
    TMake make;
    const char *damage; // part of what is said; empty: whole
  } cases[] = {{"whole", Whole, ""},
               {"cut at 80 % in a line", CutInALine, "cut short"},
               {"cut at the line end before 80 %", CutAtALineEnd, "cut short"},
               {"a user gone that the last save wrote", UserGone, "holds 19 users, but its last save wrote 20"},
               {"an earlier version's file, cut at a line end", EarlierVersionCut, ""},
               {"an earlier version's file", EarlierVersion, ""}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(PolicyFileName.c_str());
    MakeFile(20);
    if (c.make == UserGone || c.make == EarlierVersion || c.make == EarlierVersionCut) {
      ASSERT_TRUE(LoadPolicyFile());
      TRegistry reg;
      reg.SetRootKey(HKEY_LOCAL_MACHINE);
      if (c.make == UserGone) {
        ASSERT_TRUE(reg.DeleteKey(UsersKeyName + "\\User07"));
      } else {
        ASSERT_TRUE(reg.DeleteKey(HiveKeyName + "\\" + kWrittenKey));
        ASSERT_TRUE(reg.OpenKey(HiveKeyName + "\\Config", false));
        ASSERT_TRUE(reg.DeleteValue(kSavedUsersValue));
        reg.CloseKey();
      }
      SaveAsIs();
    }
    std::string bytes = ReadFileBytes(PolicyFileName);
    if (c.make == CutInALine || c.make == CutAtALineEnd || c.make == EarlierVersionCut) {
      size_t cut = bytes.size() * 8 / 10;
      if (c.make != CutInALine) cut = bytes.rfind('\n', cut) + 1;
      else if (bytes[cut - 1] == '\n') --cut;
      bytes.resize(cut);
      WriteFileBytes(PolicyFileName, bytes);
    }
    ASSERT_TRUE(LoadPolicyFile()) << "the system loads it";
    std::string damage = PolicyFileDamage();
    if (*c.damage)
      EXPECT_NE(std::string::npos, damage.find(c.damage)) << damage;
    else
      EXPECT_EQ("", damage);
    // Nothing changed: closing writes nothing, and the file is as it was found.
    EXPECT_TRUE(UnloadPolicyFile(TPolicyClose::KeepChanges));
    EXPECT_EQ(bytes, ReadFileBytes(PolicyFileName));
    if (*c.damage) {
      std::string copy = KeepDamagedFile(PolicyFileName);
      EXPECT_EQ(ExtractFilePath(PolicyFileName), ExtractFilePath(copy));
      EXPECT_EQ(bytes, ReadFileBytes(copy));
      EXPECT_EQ(copy, KeepDamagedFile(PolicyFileName)) << "the same bytes are kept once";
      DeleteFileA(copy.c_str());
    }
  }
  // A save of what could be read is whole again.
  ASSERT_TRUE(LoadPolicyFile());
  WriteUserSetting("User00", 7);
  ASSERT_TRUE(UnloadPolicyFile());
  ASSERT_TRUE(LoadPolicyFile());
  EXPECT_EQ("", PolicyFileDamage());
}

TEST_F(PolicyDamageTest, ASaveThatSucceedsDeletesTheCopiesOfTheFailedOnesBeforeIt) {
  MakeFile(1);
  ASSERT_TRUE(LoadPolicyFile());
  // The file held open by another program during two changes: each is kept
  // in a copy beside it.
  BeforePolicyReplace = [](const std::string &) { return false; };
  std::vector<std::string> kept;
  for (int v : {11, 12}) {
    WriteUserSetting("User00", v);
    EXPECT_FALSE(SavePolicyFile());
    kept.push_back(PolicyChangesKeptIn());
    EXPECT_TRUE(FileExists(kept.back())) << kept.back();
    EXPECT_NE(std::string::npos, PolicyErrorText().find(kept.back()));
  }
  BeforePolicyReplace = nullptr;
  WriteUserSetting("User00", 13);
  EXPECT_TRUE(SavePolicyFile()) << PolicyErrorText();
  for (const std::string &copy : kept) EXPECT_FALSE(FileExists(copy)) << copy;
  UnloadPolicyFile();
  EXPECT_TRUE(Files(ExtractFilePath(PolicyFileName) + "qvp*.tmp").empty());
  EXPECT_TRUE(KeptPolicyCopies().empty());
  ASSERT_TRUE(LoadPolicyFile());
  EXPECT_EQ(13, UserSetting("User00"));
}

TEST_F(PolicyDamageTest, ChangesThatCannotBeWrittenAtTheCloseWaitInTheTemporaryFolder) {
  std::string folder = TestFolder() + "policy";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  PolicyFileName = folder + "\\Quorv.pol";
  MakeFile(2);
  ASSERT_TRUE(LoadPolicyFile());
  WriteUserSetting("User01", 99);
  // The folder goes, and a file takes its name: nothing can be made there.
  std::string away = folder + "-away";
  ASSERT_TRUE(MoveFileA(folder.c_str(), away.c_str()));
  WriteFileBytes(folder, "not a folder");
  EXPECT_NE(std::string::npos, PolicyFolderProblem().find("No file can be made in the folder"))
      << PolicyFolderProblem();
  EXPECT_FALSE(UnloadPolicyFile());
  std::string kept = PolicyChangesKeptIn();
  ASSERT_FALSE(kept.empty()) << PolicyErrorText();
  EXPECT_TRUE(SameText(TempFolder(), ExtractFilePath(kept))) << kept;
  EXPECT_NE(std::string::npos, PolicyErrorText().find(PolicyFileName)) << PolicyErrorText();
  EXPECT_NE(std::string::npos, PolicyErrorText().find(kept)) << PolicyErrorText();
  // The folder is back: the next start finds the changes and says what they are.
  ASSERT_TRUE(DeleteFileA(folder.c_str()));
  ASSERT_TRUE(MoveFileA(away.c_str(), folder.c_str()));
  std::vector<std::string> copies = KeptPolicyCopies();
  ASSERT_EQ(1u, copies.size());
  EXPECT_EQ(kept, copies[0]);
  EXPECT_EQ("Taking them would change the settings of \"User01\".", KeptCopyChanges(kept));
  ASSERT_TRUE(UseKeptCopy(kept)) << PolicyErrorText();
  EXPECT_FALSE(FileExists(kept));
  ASSERT_TRUE(LoadPolicyFile());
  EXPECT_EQ(99, UserSetting("User01"));
  EXPECT_EQ(1, UserSetting("User00"));
}

TEST_F(PolicyDamageTest, AKeptCopySaysWhatTakingItWouldChange) {
  MakeFile(3);
  ASSERT_TRUE(LoadPolicyFile());
  BeforePolicyReplace = [](const std::string &) { return false; };
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.DeleteKey(UsersKeyName + "\\User00"));
  WriteUserSetting("User02", 50);
  WriteUserSetting("Zoe", 1);
  WriteUserSetting("Yves", 1);
  EXPECT_FALSE(SavePolicyFile());
  std::string kept = PolicyChangesKeptIn();
  BeforePolicyReplace = nullptr;
  UnloadPolicyFile(TPolicyClose::ReadOnly);
  EXPECT_EQ("Taking them would add \"Yves\" and \"Zoe\", remove \"User00\" and change the settings of "
            "\"User02\".",
            KeptCopyChanges(kept));
  DeleteFileA(kept.c_str());
}

TEST_F(PolicyDamageTest, AFolderWhereNoFileCanBeMadeGivesTheRealReason) {
  std::string folder = TestFolder() + "nowhere";
  WriteFileBytes(folder, "a file, not a folder");
  PolicyFileName = folder + "\\Quorv.pol";
  std::string problem = PolicyFolderProblem();
  EXPECT_EQ(0u, problem.find("No file can be made in the folder \"" + folder + "\\\": ")) << problem;
  EXPECT_EQ(std::string::npos, problem.find("cannot be removed")) << problem;
  DeleteFileA(folder.c_str());
}
} // namespace
