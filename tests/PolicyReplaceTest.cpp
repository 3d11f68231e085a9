// Replacing the policy file: MoveFileEx, and the Windows 95 way (old file
// aside, new one in, old one deleted) that runs here through the seam; a
// replace cut off half way is finished at the next start.
#include "HVRegistry.h"
#include "LaterCalls.h"
#include "Paths.h"
#include "PolicyReplace.h"
#include "PolicyStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
class ReplacePaths : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    if (GetParam()) seam = std::make_unique<TPretendMissing>(std::vector<const char *>{"MoveFileExA"});
    dir = TestFolder() + "replace\\";
    RemoveTree(dir);
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    target = dir + "Quorv.pol";
    fresh = dir + "qvp1.tmp";
  }
  void TearDown() override { RemoveTree(dir); }
  // Every file in the folder with its content (or only the names), in the
  // folder's order.
  std::string Files(bool withContent = true) const {
    std::string all;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return all;
    do {
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      all += fd.cFileName;
      all += withContent ? "=" + ReadFileBytes(dir + fd.cFileName) + ";" : ";";
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return all;
  }
  std::unique_ptr<TPretendMissing> seam;
  std::string dir, target, fresh;
};

TEST_P(ReplacePaths, TheNewCopyTakesThePlaceOfTheOldFile) {
  struct {
    const char *name;
    const char *old, *copy; // nullptr: no such file
    bool ok;
    std::string after;
  } cases[] = {
      {"over an old file", "old", "new", true, "Quorv.pol=new;"},
      {"where there was none", nullptr, "new", true, "Quorv.pol=new;"},
      {"with the new copy missing", "old", nullptr, false, "Quorv.pol=old;"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(target.c_str());
    DeleteFileA(fresh.c_str());
    if (c.old) WriteFileBytes(target, c.old);
    if (c.copy) WriteFileBytes(fresh, c.copy);
    EXPECT_EQ(c.ok, ReplaceFileWith(fresh, target));
    if (!c.ok) {
      EXPECT_NE(0u, GetLastError());
    }
    EXPECT_EQ(c.after, Files());
  }
  // A folder in the file's place is never replaced, and the copy stays.
  DeleteFileA(target.c_str());
  ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
  WriteFileBytes(fresh, "new");
  EXPECT_FALSE(ReplaceFileWith(fresh, target));
  EXPECT_TRUE(FolderExists(target));
  EXPECT_EQ("qvp1.tmp=new;", Files());
  RemoveDirectoryA(target.c_str());
}

class PolicySavePaths : public ReplacePaths {
protected:
  void SetUp() override {
    ReplacePaths::SetUp();
    InitPolicyNames(TestFolder() + "QvReplace.exe", dir);
  }
  void TearDown() override {
    UnloadPolicyFile();
    ReplacePaths::TearDown();
  }
  static void Save(const std::string &value) {
    ASSERT_TRUE(LoadPolicyFile());
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey(HiveKeyName + "\\Config", true);
    reg.WriteString("Probe", value);
    reg.CloseKey();
    ASSERT_TRUE(UnloadPolicyFile()) << PolicyErrorText();
  }
  static std::string Saved() {
    EXPECT_TRUE(LoadPolicyFile());
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey(HiveKeyName + "\\Config", true);
    std::string v = reg.ReadString("Probe");
    reg.CloseKey();
    UnloadPolicyFile(TPolicyClose::ReadOnly);
    return v;
  }
};

TEST_P(PolicySavePaths, EverySaveReplacesTheFileAndLeavesNothingBeside) {
  for (const char *v : {"first", "second", "third"}) {
    SCOPED_TRACE(v);
    Save(v);
    EXPECT_EQ(v, Saved());
    EXPECT_EQ("Quorv.pol;", Files(false));
  }
}

// Windows 95's RegSaveKey makes each copy read-only, hidden and system, which
// stops a plain rename or delete: a third save once found the set-aside file
// in its way and kept its changes in a copy beside the file.
TEST_P(PolicySavePaths, TenSavesInARowWithWindows95sAttributesOnEverySavedFile) {
  TWindows95HiveSaves win95;
  for (int i = 1; i <= 10; ++i) {
    std::string v = "save " + std::to_string(i);
    SCOPED_TRACE(v);
    Save(v);
    EXPECT_EQ(v, Saved());
    EXPECT_EQ("Quorv.pol;", Files(false));
  }
  // A policy file that has the attributes itself is replaced all the same,
  // and so is an aside copy left with them.
  ASSERT_TRUE(SetFileAttributesA(PolicyFileName.c_str(), FILE_ATTRIBUTE_READONLY |
                                                          FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  WriteFileBytes(AsideFileName(PolicyFileName), "an older file");
  ASSERT_TRUE(SetFileAttributesA(AsideFileName(PolicyFileName).c_str(),
                                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  Save("over the attributes");
  EXPECT_EQ("over the attributes", Saved());
  EXPECT_EQ("Quorv.pol;", Files(false));
}

TEST_P(PolicySavePaths, AReplaceCutOffIsFinishedAtTheNextStart) {
  Save("the administrator's last save");
  const std::string saved = ReadFileBytes(PolicyFileName);
  const std::string aside = AsideFileName(PolicyFileName);
  EXPECT_EQ(dir + "Quorv.old", aside);

  // Cut after the old file went aside: the next start puts it back, also
  // when it has the attributes of Windows 95's saves.
  ASSERT_TRUE(MoveFileA(PolicyFileName.c_str(), aside.c_str()));
  ASSERT_TRUE(SetFileAttributesA(aside.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                    FILE_ATTRIBUTE_SYSTEM));
  InitPolicyNames(TestFolder() + "QvReplace.exe", dir);
  EXPECT_EQ(saved, ReadFileBytes(PolicyFileName));
  EXPECT_FALSE(FileExists(aside));
  EXPECT_EQ("the administrator's last save", Saved());

  // The same while a program runs: its next open puts the file back.
  ASSERT_TRUE(MoveFileA(PolicyFileName.c_str(), aside.c_str()));
  EXPECT_EQ("the administrator's last save", Saved());
  EXPECT_FALSE(FileExists(aside));

  // Cut after the new file came in: the aside copy is out of date and goes.
  WriteFileBytes(aside, "an older file");
  ASSERT_TRUE(SetFileAttributesA(aside.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                    FILE_ATTRIBUTE_SYSTEM));
  InitPolicyNames(TestFolder() + "QvReplace.exe", dir);
  EXPECT_FALSE(FileExists(aside));
  EXPECT_EQ(saved, ReadFileBytes(PolicyFileName));
  // And a leftover aside copy never stops the next save.
  WriteFileBytes(aside, "an older file");
  Save("after");
  EXPECT_EQ("after", Saved());
  EXPECT_FALSE(FileExists(aside));
}

TEST_P(PolicySavePaths, TheHiveCallsGoOnWhereTheTokenCallsFail) {
  // Windows 95 needs no privilege for the hive calls, and its token calls are
  // stubs that fail. Here the privileges are enabled first, as Windows 95
  // needs none, and then the token calls are taken away.
  ASSERT_TRUE(EnableProcessPrivilege(SE_BACKUP_NAME));
  ASSERT_TRUE(EnableProcessPrivilege(SE_RESTORE_NAME));
  TPretendMissing noTokens({"OpenProcessToken", "LookupPrivilegeValueA", "AdjustTokenPrivileges"});
  EXPECT_FALSE(EnableHivePrivileges());
  Save("one");
  Save("two");
  EXPECT_EQ("two", Saved());
}

auto Name = [](const ::testing::TestParamInfo<bool> &info) {
  return std::string(info.param ? "Windows95Replace" : "MoveFileEx");
};
INSTANTIATE_TEST_SUITE_P(Paths, ReplacePaths, ::testing::Bool(), Name);
INSTANTIATE_TEST_SUITE_P(Paths, PolicySavePaths, ::testing::Bool(), Name);
} // namespace
