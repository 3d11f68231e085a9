// The lockdown switch: the state read from the machine's values, and every
// value that switching on and off writes or removes.
#include "Exceptions.h"
#include "Lockdown.h"
#include "Paths.h"
#include "PolicyFileFixture.h"
#include "PolicyStore.h"
#include "ProcessSupport.h"
#include "Registry.h"
#include "Strings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {
// Paths under HKEY_LOCAL_MACHINE. kFileRun starts with a backslash because it is appended to
// HiveKeyName, the loaded policy file's key.
const char kLogon[] = "Network\\Logon";
const char kUpdate[] = "System\\CurrentControlSet\\control\\Update";
const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kFileRun[] = "\\Computers\\.default\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The int's four bytes in memory order, the raw data of a REG_DWORD value. Dword(1) gives the
// bytes 01 00 00 00.
std::string Dword(int v) { return std::string(reinterpret_cast<const char *>(&v), 4); }

struct Raw {
  bool present;
  DWORD type;
  std::string data;
};
Raw Get(const std::string &key, const std::string &name) {
  Raw r;
  // present is false when the value cannot be read; type and data then mean nothing.
  r.present = GetRawValue(HKEY_LOCAL_MACHINE, key, name, r.type, r.data);
  return r;
}
void ExpectDword(const std::string &key, const std::string &name, int v) {
  Raw r = Get(key, name);
  EXPECT_TRUE(r.present) << key << " " << name;
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), r.type) << name;
  EXPECT_EQ(Dword(v), r.data) << name;
}
void ExpectString(const std::string &key, const std::string &name, const std::string &v) {
  Raw r = Get(key, name);
  EXPECT_TRUE(r.present) << key << " " << name;
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), r.type) << name;
  EXPECT_EQ(v, r.data) << name; // exactly the characters, no NUL
}
void ExpectMissing(const std::string &key, const std::string &name) {
  EXPECT_FALSE(Get(key, name).present) << key << " " << name;
}

class LockdownTest : public TOpenPolicyFileTest {
protected:
  LockdownTest() : TOpenPolicyFileTest("QvLockTest.exe") {}
  static void ClearMachine() {
    // Removes both lockdown keys, so each case starts with neither value set. The Run keys are
    // left alone.
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kLogon);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kUpdate);
  }
  // The command written for a tray agent beside this test program.
  static std::string OurTrayCommand() { return "\"" + TestFolder() + "QVTray.exe\""; }
};

// The mode is 1 unless UserProfiles is exactly the DWORD 1: absent, 0, 2, -1, 0x101 and empty data
// all give 1. With it at 1, the mode is 0 when NetworkPath's file name is Quorv.pol in any a-z
// case, and 2 otherwise.
TEST_F(LockdownTest, TheStateFollowsUserProfilesAndTheNameOfThePolicyFile) {
  const std::string none = "<none>";
  struct {
    std::string userProfiles; // a DWORD's 4 bytes, or none
    std::string networkPath;  // REG_SZ data, or none
    int mode;
  } cases[] = {
      {none, none, 1},
      {none, "C:\\WINDOWS\\Quorv.pol", 1},
      {Dword(0), "C:\\WINDOWS\\Quorv.pol", 1},
      {Dword(2), "C:\\WINDOWS\\Quorv.pol", 1},
      {Dword(-1), "C:\\WINDOWS\\Quorv.pol", 1},
      {Dword(0x101), "C:\\WINDOWS\\Quorv.pol", 1},
      {"", "C:\\WINDOWS\\Quorv.pol", 1}, // a DWORD without data reads as 0
      {Dword(1), "C:\\WINDOWS\\Quorv.pol", 0},
      {Dword(1), "D:\\Other Place\\QUORV.POL", 0},
      {Dword(1), "Quorv.pol", 0},
      {Dword(1), "\\\\server\\share\\quorv.Pol", 0},
      {Dword(1), "A:quorv.pol", 0},
      {Dword(1), std::string("C:\\W\\Quorv.pol\0junk", 19), 0},
      {Dword(1), none, 2},
      {Dword(1), "", 2},
      {Dword(1), "C:\\WINDOWS\\Quorv.pol.bak", 2},
      {Dword(1), "C:\\WINDOWS\\Quorv.polx", 2},
      {Dword(1), "C:\\WINDOWS\\Quorv.po", 2},
      {Dword(1), "C:\\WINDOWS\\Quorv.pol\\", 2},
      {Dword(1), "C:\\WINDOWS\\Quorv.pol ", 2},
      {Dword(1), "C:\\WINDOWS\\MyQuorv.pol", 2},
      {Dword(1), "C:\\WINDOWS\\Q\xdcorv.pol", 2}, // only a-z fold
      {Dword(1), "C:\\Quorv.pol\\config.pol", 2},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.networkPath) + " / UserProfiles " +
                 ::testing::PrintToString(c.userProfiles));
    ClearMachine();
    if (c.userProfiles != none) {
      ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, kLogon, "UserProfiles", REG_DWORD, c.userProfiles));
    }
    if (c.networkPath != none) {
      ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, kUpdate, "NetworkPath", REG_SZ, c.networkPath));
    }
    EXPECT_EQ(c.mode, GetStartupMode());
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kLogon)); // a missing key is created
  }
  // An unexpanded path counts by its file name too.
  ClearMachine();
  SetRawValue(HKEY_LOCAL_MACHINE, kLogon, "UserProfiles", REG_DWORD, Dword(1));
  // The %windir% is not expanded, yet the file name at the end still makes the mode 0.
  SetRawValue(HKEY_LOCAL_MACHINE, kUpdate, "NetworkPath", REG_EXPAND_SZ, "%windir%\\Quorv.pol");
  EXPECT_EQ(0, GetStartupMode());
}

TEST_F(LockdownTest, ValuesOfTheWrongTypeRaiseNamingTheValue) {
  ClearMachine();
  SetRawValue(HKEY_LOCAL_MACHINE, kLogon, "UserProfiles", REG_SZ, "1");
  try {
    GetStartupMode();
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException &e) {
    EXPECT_STREQ("The lockdown setting \"UserProfiles\" in HKEY_LOCAL_MACHINE\\Network\\Logon cannot "
                 "be read (Invalid data type for 'UserProfiles').",
                 e.what());
  }
  // UserProfiles is made valid first, so the error that follows comes from NetworkPath.
  SetRawValue(HKEY_LOCAL_MACHINE, kLogon, "UserProfiles", REG_DWORD, Dword(1));
  SetRawValue(HKEY_LOCAL_MACHINE, kUpdate, "NetworkPath", REG_DWORD, Dword(1));
  try {
    GetStartupMode();
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException &e) {
    EXPECT_STREQ("The lockdown setting \"NetworkPath\" in "
                 "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\control\\Update cannot be read "
                 "(Invalid data type for 'NetworkPath').",
                 e.what());
  }
}

TEST_F(LockdownTest, OnAndOffRoundTripsWriteAndRemoveEveryValue) {
  const std::string fileRun = HiveKeyName + kFileRun;
  // Values of others in the same keys must survive both directions.
  SetRawValue(HKEY_LOCAL_MACHINE, kLogon, "PrimaryProvider", REG_SZ, "Microsoft Network");
  SetRawValue(HKEY_LOCAL_MACHINE, kUpdate, "Other", REG_DWORD, Dword(7));
  SetRawValue(HKEY_LOCAL_MACHINE, kRun, "Antivirus", REG_SZ, "C:\\av\\av.exe");
  SetRawValue(HKEY_LOCAL_MACHINE, fileRun, "Other", REG_SZ, "x");
  // Stale values that switching on replaces.
  SetRawValue(HKEY_LOCAL_MACHINE, kLogon, "UserProfiles", REG_DWORD, Dword(0));
  SetRawValue(HKEY_LOCAL_MACHINE, kUpdate, "NetworkPath", REG_SZ, "\\\\old\\config.pol");
  SetRawValue(HKEY_LOCAL_MACHINE, kRun, "QVTray", REG_SZ, "C:\\Old Place\\QVTray.exe");
  // The stale values must not already read as mode 0, so the 0 after TurnOn comes from TurnOn
  // itself.
  ASSERT_NE(0, GetStartupMode());

  // Two rounds show that switching on after switching off writes everything again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TurnOn();
    EXPECT_EQ(0, GetStartupMode());
    ExpectDword(kLogon, "UserProfiles", 1);
    ExpectString(kUpdate, "NetworkPath", PolicyFileName);
    ExpectDword(kUpdate, "UpdateMode", 2);
    ExpectDword(kUpdate, "Verbose", 1);
    ExpectString(kRun, "QVTray", OurTrayCommand());
    ExpectString(fileRun, "QVTray", OurTrayCommand());

    // The first-run set-up and the tray menu name the next logon's user.
    SetRawValue(HKEY_LOCAL_MACHINE, kLogon, "username", REG_SZ, "Bob");
    TurnOff();
    EXPECT_EQ(1, GetStartupMode());
    ExpectDword(kLogon, "UserProfiles", 0);
    ExpectMissing(kLogon, "username");
    ExpectMissing(kUpdate, "NetworkPath");
    ExpectDword(kUpdate, "UpdateMode", 0);
    ExpectMissing(kUpdate, "Verbose");
    ExpectMissing(kRun, "QVTray");
    ExpectString(fileRun, "QVTray", OurTrayCommand()); // the policy file's stays

    ExpectString(kLogon, "PrimaryProvider", "Microsoft Network");
    ExpectDword(kUpdate, "Other", 7);
    ExpectString(kRun, "Antivirus", "C:\\av\\av.exe");
    ExpectString(fileRun, "Other", "x");
  }
}

TEST_F(LockdownTest, SwitchingOnPutsTheTrayAgentIntoThePolicyFile) {
  TurnOn();
  // Unloading and reloading shows the tray value was saved in the file itself. KeyExists proves
  // the unload really happened.
  ASSERT_TRUE(UnloadPolicyFile());
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, HiveKeyName));
  ASSERT_TRUE(LoadPolicyFile());
  ASSERT_EQ(TPolicyOpenState::Hive, PolicyOpenState());
  ExpectString(HiveKeyName + kFileRun, "QVTray", OurTrayCommand());
  // Switching off works with the file closed and leaves the file's value.
  ASSERT_TRUE(UnloadPolicyFile());
  TurnOff();
  EXPECT_EQ(1, GetStartupMode());
  ASSERT_TRUE(LoadPolicyFile());
  ExpectString(HiveKeyName + kFileRun, "QVTray", OurTrayCommand());
}

TEST_F(LockdownTest, SwitchingOffABareMachineCreatesTheKeysAndRaisesNothing) {
  ClearMachine();
  DeleteKeyTree(HKEY_LOCAL_MACHINE, kRun);
  ASSERT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUpdate));
  // Taken before TurnOff, so the comparison below shows that switching off writes nothing into the
  // policy file.
  std::string fileBefore = DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName);
  EXPECT_NO_THROW(TurnOff());
  ExpectDword(kLogon, "UserProfiles", 0);
  ExpectDword(kUpdate, "UpdateMode", 0);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kRun));
  std::string logon = DumpKey(HKEY_LOCAL_MACHINE, kLogon);
  // The first and last occurrences of a value's marker are the same, so the key dumps at most one
  // value. The check above makes that value UserProfiles.
  EXPECT_EQ(logon.find("\" type="), logon.rfind("\" type=")) << logon; // UserProfiles alone
  EXPECT_EQ(fileBefore, DumpKey(HKEY_LOCAL_MACHINE, HiveKeyName));
  EXPECT_EQ(1, GetStartupMode());
}

TEST(TrayAgentPath, IsQuotedBesideTheConsoleWithOneBackslash) {
  struct {
    const char *program, *folder, *command;
  } cases[] = {
      {"C:\\Quorv.exe", "C:\\", "\"C:\\QVTray.exe\""},
      {"C:\\qv\\Quorv.exe", "C:\\qv", "\"C:\\qv\\QVTray.exe\""},
      {"C:\\Program Files\\Quorvane\\Quorv.exe", "C:\\Program Files\\Quorvane",
       "\"C:\\Program Files\\Quorvane\\QVTray.exe\""},
      {"D:\\a b\\c&d\\QUORV.EXE", "D:\\a b\\c&d", "\"D:\\a b\\c&d\\QVTray.exe\""},
      {"\\\\server\\apps\\Quorv.exe", "\\\\server\\apps", "\"\\\\server\\apps\\QVTray.exe\""},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.program);
    // ProgramFolderOf drops the file name and its backslash but keeps a drive root's, so
    // "C:\Quorv.exe" gives "C:\". TrayAgentCommand then joins with exactly one backslash and
    // quotes the whole path.
    EXPECT_EQ(c.folder, ProgramFolderOf(c.program));
    EXPECT_EQ(c.command, TrayAgentCommand(ProgramFolderOf(c.program)));
  }
  // A folder given with a trailing backslash also gets just one.
  EXPECT_EQ("\"C:\\qv\\QVTray.exe\"", TrayAgentCommand("C:\\qv\\"));
}

// Run only as the child of the next test, from a copy of this program in C:\.
TEST(LockdownFromRoot, DISABLED_SwitchOn) {
  InitPolicyNames();
  ASSERT_TRUE(LoadPolicyFile());
  TurnOn();
  ASSERT_TRUE(UnloadPolicyFile());
}

TEST_F(LockdownTest, AConsoleInTheRootOfADriveNamesTheAgentWithOneBackslash) {
  char self[MAX_PATH + 1] = "";
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string copy = "C:\\" + ExtractFileName(self);
  // The copy is the child's program, so its own folder is the root of C:.
  ASSERT_TRUE(CopyFileA(self, copy.c_str(), FALSE));
  // The child works on the policy file; this program reads it afterwards.
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, UsersKeyName + "\\Bob", "", REG_SZ, ""));
  // Unloaded so that the child process can load the policy file itself.
  ASSERT_TRUE(UnloadPolicyFile()) << PolicyErrorText();
  TProcess child;
  // The filter and --gtest_also_run_disabled_tests make the child run only the disabled
  // LockdownFromRoot test.
  ASSERT_TRUE(child.Start("\"" + copy +
                              "\" --gtest_also_run_disabled_tests --gtest_filter=LockdownFromRoot.*",
                          "C:\\"));
  DWORD code = 1;
  ASSERT_TRUE(child.WaitExit(60000, &code));
  // Exit code 0 means every assertion in the child passed.
  EXPECT_EQ(0u, code);
  ExpectString(kRun, "QVTray", "\"C:\\QVTray.exe\"");
  // The child wrote the same into the policy file.
  InitPolicyNames(TestFolder() + "QvLockTest.exe", WindowsDirectory());
  ASSERT_TRUE(LoadPolicyFile());
  ASSERT_EQ(TPolicyOpenState::Hive, PolicyOpenState());
  ExpectString(HiveKeyName + kFileRun, "QVTray", "\"C:\\QVTray.exe\"");
  DeleteFileA(copy.c_str());
}
} // namespace
