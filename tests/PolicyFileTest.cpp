// Opening and closing the policy file: names, first run, write-back, damaged files.
#include "Exceptions.h"
#include "Handles.h"
#include "HVRegistry.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {
// One row: the program path and Windows folder given to InitPolicyNames, then the hive key and
// policy file it must derive.
struct NameCase {
  const char *path, *windir, *hive, *file;
};

TEST(PolicyNames, DeriveFromTheProgramPathAndWindowsFolder) {
  // The hive name is the program file name without its last extension, with its case kept (QUORV,
  // a.b). In every row the file is Quorv.pol, and a backslash is added only when the folder lacks
  // one. An empty folder leaves the name bare.
  const NameCase cases[] = {
      {"C:\\PROGRA~1\\QUORV\\QUORV.EXE", "C:\\WINDOWS", "QUORV", "C:\\WINDOWS\\Quorv.pol"},
      {"C:\\Tools\\Quorv.exe", "C:\\WINDOWS\\", "Quorv", "C:\\WINDOWS\\Quorv.pol"},
      {"D:\\APP\\QVTray.exe", "C:\\", "QVTray", "C:\\Quorv.pol"},
      {"C:\\a.b.exe", "C:\\W", "a.b", "C:\\W\\Quorv.pol"},
      {"C:\\dir.x\\noext", "", "noext", "Quorv.pol"},
  };
  for (const NameCase &c : cases) {
    SCOPED_TRACE(c.path);
    InitPolicyNames(c.path, c.windir);
    EXPECT_EQ(c.hive, HiveKeyName);
    EXPECT_EQ(std::string(c.hive) + "\\Users", UsersKeyName);
    EXPECT_EQ(c.file, PolicyFileName);
  }
}

// The names include an empty one (.exe) and one without an extension (Security).
TEST(PolicyNames, RefuseProgramNamesThatWouldDeleteAMachineKey) {
  for (const char *path : {"C:\\x\\Software.exe", "C:\\x\\SYSTEM.EXE", "C:\\x\\hardware.exe",
                           "C:\\x\\.exe", "C:\\x\\Security", "C:\\x\\sam.exe"}) {
    SCOPED_TRACE(path);
    // A sentinel that proves a refused name leaves the previous HiveKeyName in place.
    HiveKeyName = "before";
    try {
      InitPolicyNames(path, "C:\\WINDOWS");
      ADD_FAILURE() << "accepted";
    } catch (const Exception &e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("registry keys"));
    }
    EXPECT_EQ("before", HiveKeyName);
  }
}

// Each case starts with no file under the names derived for QvPolTest.exe and ends with the file
// unloaded and deleted.
class PolicyFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitPolicyNames(TestFolder() + "QvPolTest.exe", WindowsDirectory());
    DeleteFileA(PolicyFileName.c_str());
  }
  void TearDown() override {
    UnloadPolicyFile();
    DeleteFileA(PolicyFileName.c_str());
  }
  // Config\Probe under the hive key on HKEY_LOCAL_MACHINE, which is where the loaded policy's
  // contents appear while the file is open.
  static void WriteSetting(const std::string &value) {
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey(HiveKeyName + "\\Config", true);
    reg.WriteString("Probe", value);
  }
  static std::string ReadSetting() {
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey(HiveKeyName + "\\Config", true);
    return reg.ReadString("Probe");
  }
  // Leftover files beside the policy file (temporary copies, empty files).
  static int FilesBesidePolicy() {
    int n = 0;
    // Any leftover named qvp* in the Windows folder counts, so a temporary copy a save failed to
    // remove shows as a nonzero result.
    for (TFindFile f(WindowsDirectory() + "qvp*"); f.Found(); f.Next()) ++n;
    return n;
  }
};

TEST_F(PolicyFileTest, FirstRunCreatesTheFileFromAPlainKeyAndLeavesNoKey) {
  // With no file, the load reports NewFile. The unload must then save the key into a new file and
  // delete the key.
  EXPECT_TRUE(LoadPolicyFile());
  EXPECT_TRUE(PolicyLoaded);
  EXPECT_EQ(TPolicyOpenState::NewFile, PolicyOpenState());
  WriteSetting("first");
  EXPECT_TRUE(UnloadPolicyFile());
  EXPECT_FALSE(PolicyLoaded);
  EXPECT_TRUE(FileExists(PolicyFileName));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, HiveKeyName));
  EXPECT_EQ(0, FilesBesidePolicy());

  EXPECT_TRUE(LoadPolicyFile());
  // The second load finds the file and mounts it as a hive.
  EXPECT_EQ(TPolicyOpenState::Hive, PolicyOpenState());
  EXPECT_EQ("first", ReadSetting());
}

TEST_F(PolicyFileTest, ChangesToTheLoadedHiveSurviveCloseAndReload) {
  LoadPolicyFile();
  WriteSetting("one");
  UnloadPolicyFile();
  for (const char *v : {"two", "three"}) {
    SCOPED_TRACE(v);
    ASSERT_TRUE(LoadPolicyFile());
    ASSERT_EQ(TPolicyOpenState::Hive, PolicyOpenState());
    WriteSetting(v);
    ASSERT_TRUE(UnloadPolicyFile());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, HiveKeyName));
    EXPECT_EQ(0, FilesBesidePolicy());
    ASSERT_TRUE(LoadPolicyFile());
    EXPECT_EQ(v, ReadSetting());
    UnloadPolicyFile();
  }
}

TEST_F(PolicyFileTest, AFirstRunThatWroteNothingCreatesNoFileAndReportsNoError) {
  LoadPolicyFile();
  EXPECT_TRUE(UnloadPolicyFile());
  // Writing nothing on a first run is not a failure, so the error text stays empty.
  EXPECT_EQ("", PolicyErrorText());
  EXPECT_FALSE(FileExists(PolicyFileName));
  EXPECT_EQ(0, FilesBesidePolicy());
}

TEST_F(PolicyFileTest, AReadOnlyCloseLeavesTheFileAsAnotherProgramSavedIt) {
  LoadPolicyFile();
  WriteSetting("old");
  UnloadPolicyFile();
  ASSERT_TRUE(LoadPolicyFile());
  EXPECT_EQ("old", ReadSetting());
  // Meanwhile another program saves its copy with a new value.
  const std::string saved = ReadFileBytes(PolicyFileName);
  {
    // This simulates another program: the file is copied under other names, changed, and copied
    // back over this program's file. Then this program's names and its loaded flag are restored by
    // hand.
    std::string other = PolicyFileName;
    std::string hive = HiveKeyName;
    InitPolicyNames(TestFolder() + "QvOther.exe", WindowsDirectory());
    PolicyFileName = WindowsDirectory() + "Other.pol";
    CopyFileA(other.c_str(), PolicyFileName.c_str(), FALSE);
    ASSERT_TRUE(LoadPolicyFile());
    WriteSetting("new");
    ASSERT_TRUE(UnloadPolicyFile());
    ASSERT_TRUE(CopyFileA(PolicyFileName.c_str(), other.c_str(), FALSE));
    DeleteFileA(PolicyFileName.c_str());
    PolicyFileName = other;
    HiveKeyName = hive;
    UsersKeyName = hive + "\\Users";
    PolicyLoaded = true; // back to this program's open file
  }
  const std::string newer = ReadFileBytes(PolicyFileName);
  ASSERT_NE(saved, newer);
  WriteSetting("a reader's stray write");
  // A ReadOnly close must drop the stray write and keep the other program's bytes.
  EXPECT_TRUE(UnloadPolicyFile(TPolicyClose::ReadOnly));
  EXPECT_EQ(newer, ReadFileBytes(PolicyFileName));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, HiveKeyName));
  EXPECT_EQ(0, FilesBesidePolicy());
  LoadPolicyFile();
  EXPECT_EQ("new", ReadSetting());
}

TEST_F(PolicyFileTest, OpeningIsAFlagNotACount) {
  // Both calls act on a flag, so an unmatched unload, a second load and a second unload all change
  // nothing.
  UnloadPolicyFile(); // without a load: nothing
  EXPECT_FALSE(FileExists(PolicyFileName));
  LoadPolicyFile();
  WriteSetting("x");
  LoadPolicyFile(); // again: nothing changes
  EXPECT_EQ("x", ReadSetting());
  UnloadPolicyFile();
  EXPECT_FALSE(PolicyLoaded);
  EXPECT_TRUE(FileExists(PolicyFileName));
  std::string bytes = ReadFileBytes(PolicyFileName);
  UnloadPolicyFile(); // a second close does nothing
  EXPECT_EQ(bytes, ReadFileBytes(PolicyFileName));
}

TEST_F(PolicyFileTest, ALeftoverPlainKeyIsReplacedByTheFile) {
  LoadPolicyFile();
  WriteSetting("from file");
  UnloadPolicyFile();
  // A plain key left under the hive name before the load is discarded in favour of the file's
  // contents.
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, HiveKeyName + "\\Users\\Ghost\\Deep", "v", REG_SZ, "1"));
  ASSERT_TRUE(LoadPolicyFile());
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, HiveKeyName + "\\Users\\Ghost"));
  EXPECT_EQ("from file", ReadSetting());
}

TEST_F(PolicyFileTest, ADamagedFileIsReportedAndLeftByteForByte) {
  // The three bodies are an empty file, 16 bytes of a plausible start followed by junk, and 5000
  // filler bytes.
  const std::string damaged[] = {std::string(), std::string("regf garbage\0\x01\x02", 16),
                                 std::string(5000, '\x7f')};
  for (const std::string &bytes : damaged) {
    SCOPED_TRACE(bytes.size());
    WriteFileBytes(PolicyFileName, bytes);
    EXPECT_FALSE(LoadPolicyFile());
    // A failed load still marks the file as loaded, with state Unreadable. The following unload
    // therefore runs, and it must neither save the stray write nor touch the file.
    EXPECT_TRUE(PolicyLoaded);
    EXPECT_EQ(TPolicyOpenState::Unreadable, PolicyOpenState());
    EXPECT_NE(0u, PolicyError());
    EXPECT_NE(std::string::npos, PolicyErrorText().find("could not be opened"));
    WriteSetting("must not reach the file");
    EXPECT_TRUE(UnloadPolicyFile());
    EXPECT_EQ(bytes, ReadFileBytes(PolicyFileName));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, HiveKeyName));
    EXPECT_EQ(0, FilesBesidePolicy());
  }
}

TEST_F(PolicyFileTest, AFolderInPlaceOfTheFileIsNeverReplaced) {
  // A folder takes the file's name, so the load fails, and the unload must never remove or replace
  // that folder.
  ASSERT_TRUE(CreateDirectoryA(PolicyFileName.c_str(), nullptr));
  EXPECT_FALSE(LoadPolicyFile());
  WriteSetting("x");
  UnloadPolicyFile();
  EXPECT_TRUE(FolderExists(PolicyFileName));
  RemoveDirectoryA(PolicyFileName.c_str());
}

TEST_F(PolicyFileTest, AFailedFirstSaveKeepsThePlainKeyAndLeavesNoEmptyFile) {
  // The Windows folder is fine, but a policy file name in a missing folder cannot be saved.
  PolicyFileName = WindowsDirectory() + "NoSuchFolder\\Quorv.pol";
  LoadPolicyFile();
  WriteSetting("only copy");
  // The save fails, so the unload returns false with an error text, and the plain key stays as the
  // only copy. The test then deletes that key itself.
  EXPECT_FALSE(UnloadPolicyFile());
  EXPECT_FALSE(PolicyErrorText().empty());
  EXPECT_FALSE(FileExists(PolicyFileName));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, HiveKeyName + "\\Config"));
  DeleteKeyTree(HKEY_LOCAL_MACHINE, HiveKeyName);
}
} // namespace
