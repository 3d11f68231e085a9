// The uninstaller's dialog in this process, its button pressed as a user
// would: users, profile folders, the lockdown, the product folder, the restart
// list, the uninstall key and the shortcut afterwards, and what it said.
#include "Application.h"
#include "FolderUtils.h"
#include "HVRegistry.h"
#include "LayoutSupport.h"
#include "Lockdown.h"
#include "PolicyStore.h"
#include "PolicyTestSupport.h"
#include "ProcessSupport.h"
#include "RestartDelete.h"
#include "TestSupport.h"
#include "Unit1.h"
#include "UserSettings.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
const char kCaption[] = "Uninstall Quorvane";
const std::string kAdvice =
    "Windows may prompt you for a user name and password when it is restarted.  If that occurs, "
    "enter a name without a password.  If your computer is setup to run on a network, Windows will "
    "continue to prompt you for a password each time it is started.";
const std::string kDone =
    "Quorvane has been uninstalled.  You should now restart your computer.\r\n\r\n" + kAdvice;
// The final notice when something was left undone.
std::string NotAllDone(std::initializer_list<std::string> problems) {
  std::string s = "Quorvane has not been uninstalled completely:";
  for (const std::string &p : problems) s += "\r\n\r\n" + p;
  return s + "\r\n\r\nYou should now restart your computer.\r\n\r\n" + kAdvice;
}
const char kNotFound[] = "Directory to delete not found.";
// The sentence that ends the final notice for files of the product folder
// that are not the product's.
std::string ForeignLeft(const std::string &folder, const std::string &names) {
  return "The folder \"" + folder + "\" has been left where it is, with what it holds that is not "
         "Quorvane's: " + names + ".";
}
std::string Refused(const std::string &folder, const std::string &reason) {
  return "The folder \"" + folder + "\" cannot be the Quorvane folder: " + reason +
         ".  Nothing has been removed.  Start the uninstaller with the folder that Quorvane's "
         "programs were installed in.";
}
const char kProduct[] = "C:\\Program Files\\Quorvane";
const char kPrograms[] = "C:\\Start Programs";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvane";
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kLogonKey[] = "Network\\Logon";
const char kUpdateKey[] = "System\\CurrentControlSet\\control\\Update";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The command line the installer would give: the product folder, quoted.
const std::string kWithProduct = std::string("QuorvUninstall.exe \"") + kProduct + "\"";

std::string ShortOf(const std::string &path) {
  char buf[MAX_PATH] = "";
  DWORD n = GetShortPathNameA(path.c_str(), buf, sizeof buf);
  return n ? std::string(buf, n) : path;
}

std::string ProfileOf(const std::string &name) { return WindowsDirectory() + "Profiles\\" + name; }
std::string ProfileEntry(const std::string &name) { return std::string(kProfileListKey) + "\\" + name; }
bool InRecycleBin(const std::string &name) { return PathExists(TrashFolder() + "\\files\\" + name); }
// The product's own files, as the installer leaves them.
const char *const kProductFiles[] = {"Quorv.exe", "QVTray.exe", "default.ico", "UserIcon\\Blue.ico"};

void SetString(HKEY root, const std::string &key, const char *name, const std::string &value) {
  THVRegistry reg;
  reg.SetRootKey(root);
  reg.OpenKey(key, true);
  reg.WriteString(name, value);
}

void SetInteger(const std::string &key, const char *name, int value) {
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(key, true);
  reg.WriteInteger(name, value);
}

class UninstallTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The uninstaller's hive key, as the program itself derives it.
    InitPolicyNames(TestFolder() + "QuorvUninstall.exe", WindowsDirectory());
    DeleteFileA(PolicyFileName.c_str());
    DeleteFileA(WinInitFileName().c_str());
    app = std::make_unique<TApplication>(GetModuleHandleA(nullptr));
    app->SetTitle(kCaption);
    // What the installer leaves: the program folder, the uninstall key and
    // the Start-menu shortcut.
    CreateDirectoryA("C:\\Program Files", nullptr);
    CreateDirectoryA(kProduct, nullptr);
    CreateDirectoryA((std::string(kProduct) + "\\UserIcon").c_str(), nullptr);
    for (const char *f : kProductFiles) WriteFileBytes(std::string(kProduct) + "\\" + f, "MZ");
    SetString(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", "Quorvane");
    SetString(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "\\Sub", "x", "y");
    CreateDirectoryA(kPrograms, nullptr);
    WriteFileBytes(std::string(kPrograms) + "\\Quorvane.lnk", "link");
    // Blanks around the value are dropped before the shortcut is looked for.
    SetString(HKEY_CURRENT_USER, kShellFolders, "Programs", std::string(" ") + kPrograms + " ");
  }
  void TearDown() override { SetDialogService(nullptr); }

  // Opens the dialog, sets the box, presses "Uninstall Quorvane"; true when
  // the dialog closed at the end.
  bool Uninstall(const std::string &commandLine, bool deleteFolders = true, DWORD waitMs = 10000) {
    TForm1 form(commandLine);
    form.CloseWaitMs = waitMs;
    form.Create();
    form.Show();
    EXPECT_TRUE(form.chkDeleteFolders.Checked()); // ticked when the dialog opens
    if (!deleteFolders) SendMessageA(form.chkDeleteFolders.Handle, BM_CLICK, 0, 0);
    SendMessageA(form.cmdUninstall.Handle, BM_CLICK, 0, 0);
    return form.Closed();
  }
  // The texts of the boxes shown, in order.
  std::vector<std::string> Said() const {
    std::vector<std::string> t;
    for (auto &b : dialogs.boxes) t.push_back(b.text);
    return t;
  }
  std::string WinInitLines(std::initializer_list<std::string> files) const {
    std::string s = "[rename]\r\n";
    for (const std::string &f : files) s += "NUL=" + ShortOf(f) + "\r\n";
    return s;
  }

  std::unique_ptr<TApplication> app;
  TRecordingDialogs dialogs;
};

// The logged-on user is "a" (the test program runs under that name).
TEST_F(UninstallTest, ATickedBoxRemovesEveryUserAndEveryFolderButTheLoggedOnUsers) {
  ASSERT_TRUE(MakePolicyFile({"A", "B"}));
  ASSERT_TRUE(FolderExists(ProfileOf("A")));
  ASSERT_TRUE(FolderExists(ProfileOf("B")));
  std::string self = ShortOf(TestFolder() + "uninstall_tests.exe");

  EXPECT_TRUE(Uninstall(kWithProduct));

  EXPECT_TRUE(UsersInFile().empty());
  for (const char *name : {"A", "B"}) EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ProfileEntry(name)));
  EXPECT_TRUE(FolderExists(ProfileOf("A")));
  EXPECT_FALSE(FolderExists(ProfileOf("B")));
  EXPECT_TRUE(InRecycleBin("B"));
  EXPECT_FALSE(InRecycleBin("A"));
  EXPECT_FALSE(FolderExists(kProduct));
  for (const char *f : {"Quorv.exe", "QVTray.exe", "default.ico", "UserIcon"}) EXPECT_TRUE(InRecycleBin(f)) << f;
  // The uninstaller's own line above the policy file's.
  EXPECT_EQ(WinInitLines({self, PolicyFileName}), ReadFileBytes(WinInitFileName()));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(FileExists(std::string(kPrograms) + "\\Quorvane.lnk"));
  ASSERT_EQ(std::vector<std::string>{kDone}, Said());
  EXPECT_EQ(kCaption, dialogs.boxes[0].caption);
  EXPECT_EQ(0u, dialogs.folderBoxes.size()); // the folder came from the command line
}

TEST_F(UninstallTest, AClearedBoxRemovesTheUsersButKeepsEveryFolder) {
  ASSERT_TRUE(MakePolicyFile({"B", "C"}));
  EXPECT_TRUE(Uninstall(kWithProduct, false));
  EXPECT_TRUE(UsersInFile().empty());
  for (const char *name : {"B", "C"}) {
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ProfileEntry(name))) << name;
    EXPECT_TRUE(FileExists(ProfileOf(name) + "\\user.dat")) << name;
  }
  EXPECT_EQ(std::vector<std::string>{kDone}, Said());
}

// A missing folder gives the shell routine's one warning; a folder outside
// the Profiles folder and the logged-on user's own folder (whatever the user
// it is listed for) stay; the rest goes on.
TEST_F(UninstallTest, ProfileFoldersThatAreMissingOrNotOursStay) {
  ASSERT_TRUE(MakePolicyFile({"B", "C", "D", "E"}));
  CreateDirectoryA("C:\\Data", nullptr);
  CreateDirectoryA("C:\\Data\\D", nullptr);
  SetString(HKEY_LOCAL_MACHINE, ProfileEntry("D"), kProfileImagePath, "C:\\Data\\D");
  RemoveTree(ProfileOf("C"));
  // The logged-on user "a" is not listed, but its own folder is named by E.
  CreateDirectoryA(ProfileOf("a").c_str(), nullptr);
  SetString(HKEY_LOCAL_MACHINE, ProfileEntry("a"), kProfileImagePath, ProfileOf("a"));
  SetString(HKEY_LOCAL_MACHINE, ProfileEntry("E"), kProfileImagePath, ProfileOf("a"));

  EXPECT_TRUE(Uninstall(kWithProduct));

  EXPECT_TRUE(UsersInFile().empty());
  EXPECT_FALSE(FolderExists(ProfileOf("B")));
  EXPECT_TRUE(FolderExists("C:\\Data\\D"));
  EXPECT_TRUE(FolderExists(ProfileOf("a")));
  EXPECT_TRUE(FolderExists(ProfileOf("E"))); // E's entry named another folder
  EXPECT_EQ((std::vector<std::string>{
                kNotFound,
                "The folder \"C:\\Data\\D\" of the user D is kept: only the user's own folder \"" +
                    ProfileOf("D") + "\" is ever deleted.",
                kDone}),
            Said());
  EXPECT_EQ("Warning", dialogs.boxes[0].caption);
  EXPECT_EQ("Warning", dialogs.boxes[1].caption);
}

struct FolderCase {
  const char *name;
  std::string commandLine;
  std::vector<std::string> browseAnswers; // the folder-browse dialog's answer, if it shows
  const char *currentFolder;
  bool productDeleted;
  std::vector<std::string> said;
};

void PrintTo(const FolderCase &c, std::ostream *os) { *os << c.name; }

class ProductFolderTable : public UninstallTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(ProductFolderTable, TheFolderIsTakenFromTheCommandLineOrTheBrowseDialog) {
  const FolderCase &c = GetParam();
  CreateDirectoryA("C:\\Data", nullptr);
  WriteFileBytes("C:\\Data\\letter.doc", "mine");
  if (c.currentFolder) SetCurrentDirectoryA(c.currentFolder);
  dialogs.folders = c.browseAnswers;
  ASSERT_TRUE(MakePolicyFile({"B"}));

  EXPECT_TRUE(Uninstall(c.commandLine));

  EXPECT_EQ(!c.productDeleted, FolderExists(kProduct));
  EXPECT_TRUE(FileExists("C:\\Data\\letter.doc"));
  EXPECT_EQ(c.said, Said());
  ASSERT_EQ(c.browseAnswers.size(), dialogs.folderBoxes.size());
  for (const TBrowseDirectoryDlg &shown : dialogs.folderBoxes) {
    EXPECT_EQ("Select the Quorvane directory", shown.Title);
    EXPECT_EQ(unsigned{bfDirectoriesOnly}, shown.Options);
  }
  // Every other step ran.
  EXPECT_TRUE(UsersInFile().empty());
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

const char kDataKept[] = "The folder \"C:\\Data\" holds none of Quorvane's programs (Quorv.exe, "
                         "QVTray.exe, QuorvUninstall.exe), so it has not been deleted.";
INSTANTIATE_TEST_SUITE_P(
    Folders, ProductFolderTable,
    ::testing::Values(
        FolderCase{"QuotedWithBlanks", kWithProduct, {}, nullptr, true, {kDone}},
        FolderCase{"NoArgumentBrowseCancelled", "QuorvUninstall.exe", {""}, nullptr, false, {kDone}},
        FolderCase{"BlanksOnlyCountAsNone", "QuorvUninstall.exe \"   \" ", {kProduct}, nullptr, true,
                   {kDone}},
        FolderCase{"RelativeMadeFull", "QuorvUninstall.exe Quorvane", {}, "C:\\Program Files", true,
                   {kDone}},
        FolderCase{"NoProductProgramKept", "QuorvUninstall.exe C:\\Data\\", {}, nullptr, false,
                   {kDataKept, NotAllDone({"The folder \"C:\\Data\" has not been deleted."})}},
        FolderCase{"MissingFolderNamed", "QuorvUninstall.exe C:\\Quorvane", {}, nullptr, false,
                   {NotAllDone({"The folder \"C:\\Quorvane\" was not found, so the Quorvane folder "
                                "has not been deleted."})}},
        FolderCase{"AFileIsNoFolder", "QuorvUninstall.exe C:\\Data\\letter.doc", {}, nullptr, false,
                   {NotAllDone({"\"C:\\Data\\letter.doc\" is a file, not a folder, so the Quorvane "
                                "folder has not been deleted."})}}),
    [](const ::testing::TestParamInfo<FolderCase> &info) { return std::string(info.param.name); });

struct LockdownCase {
  const char *name;
  int userProfiles;
  const char *networkPath; // nullptr: the policy file
  int mode;                // what the lockdown query reads before
};

void PrintTo(const LockdownCase &c, std::ostream *os) { *os << c.name; }

class LockdownTable : public UninstallTest, public ::testing::WithParamInterface<LockdownCase> {};

// Only a lockdown that is on is switched off: the values of another policy
// file, or of profiles switched off, are not ours to clear.
TEST_P(LockdownTable, TheLockdownIsSwitchedOffOnlyWhenItIsOn) {
  const LockdownCase &c = GetParam();
  SetInteger(kLogonKey, "UserProfiles", c.userProfiles);
  SetString(HKEY_LOCAL_MACHINE, kUpdateKey, "NetworkPath", c.networkPath ? c.networkPath : PolicyFileName);
  SetInteger(kUpdateKey, "UpdateMode", 2);
  SetString(HKEY_LOCAL_MACHINE, kRunKey, "QVTray", "\"C:\\Program Files\\Quorvane\\QVTray.exe\"");
  SetString(HKEY_LOCAL_MACHINE, kLogonKey, "username", "B");
  ASSERT_EQ(c.mode, GetStartupMode());
  std::string before = DumpKey(HKEY_LOCAL_MACHINE, kUpdateKey) + DumpKey(HKEY_LOCAL_MACHINE, kRunKey) +
                       DumpKey(HKEY_LOCAL_MACHINE, kLogonKey);

  EXPECT_TRUE(Uninstall(kWithProduct));

  std::string after = DumpKey(HKEY_LOCAL_MACHINE, kUpdateKey) + DumpKey(HKEY_LOCAL_MACHINE, kRunKey) +
                      DumpKey(HKEY_LOCAL_MACHINE, kLogonKey);
  if (c.mode != 0) {
    EXPECT_EQ(before, after);
    return;
  }
  EXPECT_EQ(1, GetStartupMode());
  DWORD type;
  std::string data;
  EXPECT_FALSE(GetRawValue(HKEY_LOCAL_MACHINE, kRunKey, "QVTray", type, data));
  EXPECT_FALSE(GetRawValue(HKEY_LOCAL_MACHINE, kUpdateKey, "NetworkPath", type, data));
  EXPECT_FALSE(GetRawValue(HKEY_LOCAL_MACHINE, kLogonKey, "username", type, data));
}

INSTANTIATE_TEST_SUITE_P(Modes, LockdownTable,
                         ::testing::Values(LockdownCase{"On", 1, nullptr, 0},
                                           LockdownCase{"ProfilesOff", 0, nullptr, 1},
                                           LockdownCase{"AnotherFile", 1, "C:\\Net\\Other.pol", 2}),
                         [](const ::testing::TestParamInfo<LockdownCase> &info) {
                           return std::string(info.param.name);
                         });

// The list reads empty; closing it leaves a new file with an empty Users key,
// which is scheduled like any policy file.
TEST_F(UninstallTest, WithoutAPolicyFileTheNewEmptyOneIsScheduled) {
  EXPECT_TRUE(Uninstall(kWithProduct));
  EXPECT_TRUE(FileExists(PolicyFileName));
  EXPECT_TRUE(UsersInFile().empty());
  EXPECT_EQ(WinInitLines({TestFolder() + "uninstall_tests.exe", PolicyFileName}),
            ReadFileBytes(WinInitFileName()));
  EXPECT_EQ(std::vector<std::string>{kDone}, Said());
}

// Cancel and the Esc key end the dialog at once; nothing is touched.
TEST_F(UninstallTest, CancelAndEscChangeNothing) {
  ASSERT_TRUE(MakePolicyFile({"B"}));
  std::string file = ReadFileBytes(PolicyFileName);
  std::string profiles = DumpKey(HKEY_LOCAL_MACHINE, kProfileListKey);
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Esc" : "Cancel");
    TForm1 form(kWithProduct);
    form.Create();
    form.Show();
    if (escape) {
      // The key as the message loop hands it to the dialog.
      MSG key{form.cmdUninstall.Handle, WM_KEYDOWN, VK_ESCAPE, 1, 0, {0, 0}};
      ::SetFocus(form.cmdUninstall.Handle);
      EXPECT_TRUE(IsDialogMessageA(form.Handle, &key));
    } else {
      SendMessageA(form.cmdCancel.Handle, BM_CLICK, 0, 0);
    }
    EXPECT_TRUE(form.Closed());
  }
  EXPECT_EQ(file, ReadFileBytes(PolicyFileName));
  EXPECT_EQ(profiles, DumpKey(HKEY_LOCAL_MACHINE, kProfileListKey));
  EXPECT_TRUE(FolderExists(ProfileOf("B")));
  EXPECT_TRUE(FolderExists(kProduct));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_TRUE(FileExists(std::string(kPrograms) + "\\Quorvane.lnk"));
  EXPECT_FALSE(FileExists(WinInitFileName()));
  EXPECT_TRUE(dialogs.boxes.empty());
}

struct RunningCase {
  const char *name;
  const char *file;  // the program file the window's process runs
  const char *title; // of the window that ignores close requests
  const char *said;  // nullptr: the window is passed over
};

void PrintTo(const RunningCase &c, std::ostream *os) { *os << c.name; }

class StillRunningTable : public UninstallTest, public ::testing::WithParamInterface<RunningCase> {};

// A program of ours that does not end when asked would later save its own
// copy of the policy file: the uninstall stops before it removes anything.
// A window of another program with the same title (Explorer's window of the
// folder C:\Quorvane, say) is neither asked nor waited for.
TEST_P(StillRunningTable, OnlyOurProgramsAreAskedToCloseAndOneThatDoesNotStopsTheUninstall) {
  const RunningCase &c = GetParam();
  ASSERT_TRUE(MakePolicyFile({"B"}));
  std::string file = ReadFileBytes(PolicyFileName);
  CreateDirectoryA("C:\\qvrun", nullptr);
  std::string program = std::string("C:\\qvrun\\") + c.file;
  ASSERT_TRUE(CopyFileA((TestFolder() + "StubbornWindow.exe").c_str(), program.c_str(), FALSE));
  TProcess stubborn;
  ASSERT_TRUE(stubborn.Start("\"" + program + "\" " + c.title));
  ASSERT_TRUE(WaitForWindow(stubborn.pi.dwProcessId, c.title, "", 30000));

  bool closed = Uninstall(kWithProduct, true, 1500);

  EXPECT_FALSE(stubborn.WaitExit(0));
  std::string asked = std::string(c.title) + " (asked to close)";
  if (!c.said) {
    EXPECT_TRUE(closed);
    EXPECT_EQ(std::vector<std::string>{kDone}, Said());
    EXPECT_TRUE(UsersInFile().empty());
    EXPECT_FALSE(FolderExists(kProduct));
    EXPECT_TRUE(WaitForWindow(stubborn.pi.dwProcessId, c.title, "", 0)) << "not asked to close";
    stubborn.Kill();
    return;
  }
  EXPECT_FALSE(closed);
  EXPECT_TRUE(WaitForWindow(stubborn.pi.dwProcessId, asked.c_str(), "", 5000));
  EXPECT_EQ(std::vector<std::string>{c.said}, Said());
  EXPECT_EQ("Warning", dialogs.boxes[0].caption);
  EXPECT_EQ(file, ReadFileBytes(PolicyFileName));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, ProfileEntry("B")));
  EXPECT_TRUE(FolderExists(ProfileOf("B")));
  EXPECT_TRUE(FolderExists(kProduct));
  EXPECT_FALSE(FileExists(WinInitFileName()));
  stubborn.Kill();
}

const char kConsoleRuns[] = "The Quorvane console is still running and did not close when asked. Close "
                            "it, then click \"Uninstall Quorvane\" again. Nothing has been removed.";
const char kTrayRuns[] = "The Quorvane tray agent is still running and did not close when asked. Close "
                         "it, then click \"Uninstall Quorvane\" again. Nothing has been removed.";
INSTANTIATE_TEST_SUITE_P(
    Programs, StillRunningTable,
    ::testing::Values(RunningCase{"Console", "Quorv.exe", "Quorvane", kConsoleRuns},
                      RunningCase{"ConsoleInOtherLetters", "QUORV.EXE", "Quorvane", kConsoleRuns},
                      RunningCase{"TrayAgent", "QVTray.exe", "QuorvTray", kTrayRuns},
                      RunningCase{"TrayAgentsApplicationWindow", "QVTray.exe", "Quorvane", kTrayRuns},
                      RunningCase{"AFolderWindowTitledQuorvane", "ShellFolder.exe", "Quorvane", nullptr},
                      RunningCase{"AnotherProgramsQuorvTray", "StubbornWindow.exe", "QuorvTray", nullptr}),
    [](const ::testing::TestParamInfo<RunningCase> &info) { return std::string(info.param.name); });

struct WinInitCase {
  const char *name;
  bool readOnly; // else held open by another program
};

void PrintTo(const WinInitCase &c, std::ostream *os) { *os << c.name; }

class WinInitTable : public UninstallTest, public ::testing::WithParamInterface<WinInitCase> {};

// What the uninstall could not schedule is named instead of "has been
// uninstalled", with why; wininit.ini stays as it was (a read-only one is the
// administrator's word), and the rest still goes.
TEST_P(WinInitTable, FilesThatCouldNotBeScheduledAreNamedInTheNotice) {
  const WinInitCase &c = GetParam();
  ASSERT_TRUE(MakePolicyFile({"B"}));
  WriteFileBytes(WinInitFileName(), "[rename]\r\n");
  HANDLE lock = INVALID_HANDLE_VALUE;
  if (c.readOnly) {
    ASSERT_TRUE(SetFileAttributesA(WinInitFileName().c_str(), FILE_ATTRIBUTE_READONLY));
  } else {
    lock = CreateFileA(WinInitFileName().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
  }
  EXPECT_TRUE(Uninstall(kWithProduct));
  if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
  EXPECT_EQ("[rename]\r\n", ReadFileBytes(WinInitFileName()));
  EXPECT_EQ(c.readOnly ? FILE_ATTRIBUTE_READONLY : 0ul, BlockingAttributes(WinInitFileName()));
  auto notScheduled = [](const std::string &f, const std::string &why) {
    return "\"" + f + "\" could not be listed in \"C:\\windows\\wininit.ini\" for deletion when "
           "Windows starts again: " + why + ".";
  };
  ASSERT_EQ(1u, Said().size());
  if (c.readOnly) {
    EXPECT_EQ(NotAllDone({notScheduled(ShortOf(PolicyFileName), "the file is read-only"),
                          notScheduled(ShortOf(TestFolder() + "uninstall_tests.exe"), "the file is read-only")}),
              Said()[0]);
  } else {
    for (const std::string &f : {ShortOf(PolicyFileName), ShortOf(TestFolder() + "uninstall_tests.exe")})
      EXPECT_NE(std::string::npos, Said()[0].find(notScheduled(f, "the file cannot be written").substr(0, 60 + f.size())))
          << Said()[0];
    EXPECT_EQ(0u, Said()[0].find("Quorvane has not been uninstalled completely:"));
  }
  EXPECT_TRUE(UsersInFile().empty());
  EXPECT_FALSE(FolderExists(kProduct));
  SetFileAttributesA(WinInitFileName().c_str(), FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(Files, WinInitTable,
                         ::testing::Values(WinInitCase{"ReadOnly", true}, WinInitCase{"HeldOpen", false}),
                         [](const ::testing::TestParamInfo<WinInitCase> &info) {
                           return std::string(info.param.name);
                         });

struct RefusedCase {
  const char *name;
  const char *argument; // the command line's folder
  const char *folder;   // as the message names it
  const char *reason;
};

void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }

class RefusedFolderTable : public UninstallTest, public ::testing::WithParamInterface<RefusedCase> {};

// A folder that holds more than the product is refused before anything is
// removed, with the folder named: the uninstall would otherwise take it for
// the product's (a Desktop with QVTray.exe on it went to the Recycle Bin whole).
TEST_P(RefusedFolderTable, AFolderThatCannotBeTheProductsIsRefusedBeforeAnythingGoes) {
  const RefusedCase &c = GetParam();
  SetString(HKEY_CURRENT_USER, kShellFolders, "Personal", "C:\\My Documents");
  SetString(HKEY_USERS, std::string(".DEFAULT\\") + kShellFolders, "Favorites", "C:\\Shared\\Favorites");
  CreateDirectoryA("C:\\windows\\Desktop", nullptr);
  WriteFileBytes("C:\\windows\\Desktop\\QVTray.exe", "MZ");
  WriteFileBytes("C:\\windows\\Desktop\\letter.doc", "mine");
  ASSERT_TRUE(MakePolicyFile({"B"}));
  std::string file = ReadFileBytes(PolicyFileName);

  EXPECT_FALSE(Uninstall(std::string("QuorvUninstall.exe \"") + c.argument + "\""));

  EXPECT_EQ(std::vector<std::string>{Refused(c.folder, c.reason)}, Said());
  EXPECT_EQ("Warning", dialogs.boxes[0].caption);
  EXPECT_EQ(file, ReadFileBytes(PolicyFileName));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, ProfileEntry("B")));
  EXPECT_TRUE(FolderExists(ProfileOf("B")));
  EXPECT_TRUE(FileExists("C:\\windows\\Desktop\\QVTray.exe"));
  EXPECT_TRUE(FileExists("C:\\windows\\Desktop\\letter.doc"));
  EXPECT_TRUE(FileExists(std::string(kProduct) + "\\Quorv.exe"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(FileExists(WinInitFileName()));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RefusedFolderTable,
    ::testing::Values(
        RefusedCase{"DriveRoot", "C:\\", "C:\\", "it is the root of a drive or of a network share"},
        RefusedCase{"DriveAlone", "C:", "C:\\", "it is the root of a drive or of a network share"},
        RefusedCase{"WindowsFolder", "C:\\windows", "C:\\windows", "it is the Windows folder"},
        RefusedCase{"InTheWindowsFolder", "C:\\windows\\Desktop", "C:\\windows\\Desktop",
                    "it lies in the Windows folder \"C:\\windows\""},
        RefusedCase{"ProfilesFolder", "C:\\windows\\Profiles", "C:\\windows\\Profiles",
                    "it is the Profiles folder"},
        RefusedCase{"ProgramFiles", "C:\\Program Files\\", "C:\\Program Files",
                    "it is the Program Files folder"},
        RefusedCase{"CurrentUsersPrograms", "C:\\Start Programs", "C:\\Start Programs",
                    "it is the current user's Programs folder"},
        RefusedCase{"CurrentUsersMyDocuments", "c:\\my documents", "c:\\my documents",
                    "it is the current user's My Documents folder"},
        RefusedCase{"AboveTheDefaultUsersFavorites", "C:\\Shared", "C:\\Shared",
                    "it holds the default user's Favorites folder \"C:\\Shared\\Favorites\""}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

// Only the product's own files go; the rest stays where it is, and so does
// the folder, and the notice names what is left.
TEST_F(UninstallTest, FilesThatAreNotTheProductsAreLeftAndNamed) {
  const std::string product = kProduct;
  WriteFileBytes(product + "\\quorv.hlp", "help");
  WriteFileBytes(product + "\\QuorvUninstall.exe", "MZ"); // a copy that does not run
  WriteFileBytes(product + "\\letter.doc", "mine");
  CreateDirectoryA((product + "\\Sub").c_str(), nullptr);
  WriteFileBytes(product + "\\Sub\\Quorv.exe", "not the product's place");
  WriteFileBytes(product + "\\UserIcon\\notes.txt", "mine too");
  ASSERT_TRUE(MakePolicyFile({"B"}));

  EXPECT_TRUE(Uninstall(kWithProduct));

  EXPECT_EQ((std::vector<std::string>{"letter.doc", "Sub", "UserIcon"}), Listing(product));
  EXPECT_EQ(std::vector<std::string>{"Quorv.exe"}, Listing(product + "\\Sub"));
  EXPECT_EQ(std::vector<std::string>{"notes.txt"}, Listing(product + "\\UserIcon"));
  EXPECT_EQ(std::vector<std::string>{"Quorvane has been uninstalled.  You should now restart your "
                                     "computer.\r\n\r\n" +
                                     ForeignLeft(product, "\"letter.doc\", \"Sub\\\" and \"UserIcon\\notes.txt\"") +
                                     "\r\n\r\n" + kAdvice},
            Said());
  // Every other step ran.
  EXPECT_TRUE(UsersInFile().empty());
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_EQ(WinInitLines({TestFolder() + "uninstall_tests.exe", PolicyFileName}), ReadFileBytes(WinInitFileName()));
}

struct WrongTypeCase {
  const char *value, *key;
  DWORD type;
  std::string data;
  bool named; // the notice names the value (it stops the lockdown step)
};

void PrintTo(const WrongTypeCase &c, std::ostream *os) { *os << c.value; }

class WrongTypeTable : public UninstallTest, public ::testing::WithParamInterface<WrongTypeCase> {};

// A machine value of the wrong type leaves the lockdown step undone, named
// with its key; everything else goes in the same run, and a second run after
// the value is mended switches the lockdown off.
TEST_P(WrongTypeTable, AMachineValueOfTheWrongTypeIsNamedAndTheRestStillGoes) {
  const WrongTypeCase &c = GetParam();
  ASSERT_TRUE(MakePolicyFile({"B"}));
  SetInteger(kLogonKey, "UserProfiles", 1);
  SetString(HKEY_LOCAL_MACHINE, kUpdateKey, "NetworkPath", PolicyFileName);
  SetInteger(kUpdateKey, "UpdateMode", 2);
  ASSERT_EQ(0, GetStartupMode());
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, c.key, c.value, c.type, c.data));

  EXPECT_TRUE(Uninstall(kWithProduct));

  EXPECT_TRUE(UsersInFile().empty());
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ProfileEntry("B")));
  EXPECT_FALSE(FolderExists(kProduct));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(FileExists(std::string(kPrograms) + "\\Quorvane.lnk"));
  EXPECT_EQ(WinInitLines({TestFolder() + "uninstall_tests.exe", PolicyFileName}), ReadFileBytes(WinInitFileName()));
  ASSERT_EQ(1u, Said().size());
  const std::string notice = Said()[0];
  if (!c.named) {
    EXPECT_EQ(kDone, notice);
    EXPECT_EQ(1, GetStartupMode());
    return;
  }
  EXPECT_EQ(0u, notice.find("Quorvane has not been uninstalled completely:\r\n\r\nThe lockdown has been "
                            "left as it is: The lockdown setting \"" + std::string(c.value) +
                            "\" in HKEY_LOCAL_MACHINE\\" + c.key + " cannot be read"))
      << notice;

  // Mended, a second run finishes.
  if (std::string(c.value) == "UserProfiles") SetInteger(kLogonKey, "UserProfiles", 1);
  else SetString(HKEY_LOCAL_MACHINE, kUpdateKey, "NetworkPath", PolicyFileName);
  ASSERT_EQ(0, GetStartupMode());
  dialogs.boxes.clear();
  dialogs.folders = {""};
  EXPECT_TRUE(Uninstall("QuorvUninstall.exe"));
  EXPECT_EQ(std::vector<std::string>{kDone}, Said());
  EXPECT_EQ(1, GetStartupMode());
  EXPECT_EQ(WinInitLines({TestFolder() + "uninstall_tests.exe", PolicyFileName}), ReadFileBytes(WinInitFileName()))
      << "nothing listed twice";
}

INSTANTIATE_TEST_SUITE_P(
    Values, WrongTypeTable,
    ::testing::Values(WrongTypeCase{"UserProfiles", kLogonKey, REG_SZ, "1", true},
                      WrongTypeCase{"NetworkPath", kUpdateKey, REG_DWORD, std::string("\x01\0\0\0", 4), true},
                      WrongTypeCase{"UpdateMode", kUpdateKey, REG_SZ, "2", false}),
    [](const ::testing::TestParamInfo<WrongTypeCase> &info) { return std::string(info.param.value); });

// The dialog at Windows 95's metrics: its pixel places and sizes, every text
// whole, the box ticked, the focus and the tab order, no close box.
TEST_F(UninstallTest, TheDialogHasItsDesignedLayout) {
  TForm1 form(kWithProduct);
  form.Create();
  form.Show();
  EXPECT_EQ(kCaption, form.Caption());
  EXPECT_FALSE(GetWindowLongA(form.Handle, GWL_STYLE) & WS_SYSMENU);
  TWindowSeen seen = Measure(form.Handle);
  struct Place {
    int id, x, y, width, height;
    const char *what;
  } places[] = {{IDC_LABEL1, 11, 12, 379, 49, "Label1"},
                {IDC_LABEL2, 11, 49, 390, 55, "Label2"},
                {IDC_LABEL3, 11, 111, 387, 40, "Label3"},
                {IDC_LABEL4, 89, 182, 288, 33, "Label4"},
                {IDC_LABEL5, 31, 182, 53, 13, "Label5"},
                {IDC_CMDUNINSTALL, 180, 225, 126, 26, "cmdUninstall"},
                {IDCANCEL, 312, 225, 75, 26, "cmdCancel"},
                {IDC_CHKDELETEFOLDERS, 11, 164, 267, 17, "chkDeleteFolders"}};
  std::vector<TFigure> figures{{0, 404, 260, 0, "client area"}};
  for (const Place &p : places) {
    figures.push_back({p.id, p.width, p.height, 1, p.what});
    RECT r;
    GetWindowRect(GetDlgItem(form.Handle, p.id), &r);
    MapWindowPoints(HWND_DESKTOP, form.Handle, reinterpret_cast<POINT *>(&r), 2);
    EXPECT_NEAR(p.x, r.left, 1) << p.what;
    EXPECT_NEAR(p.y, r.top, 1) << p.what;
  }
  ExpectFigures(seen, figures);
  ExpectEveryTextFits(seen, "uninstall dialog");
  EXPECT_EQ("WARNNG:", seen.controls[IDC_LABEL5].text);
  EXPECT_EQ(BST_CHECKED, SendMessageA(form.chkDeleteFolders.Handle, BM_GETCHECK, 0, 0));
  EXPECT_EQ(form.cmdUninstall.Handle, GetFocus());
  EXPECT_EQ(form.cmdCancel.Handle, GetNextDlgTabItem(form.Handle, form.cmdUninstall.Handle, FALSE));
  EXPECT_EQ(form.chkDeleteFolders.Handle, GetNextDlgTabItem(form.Handle, form.cmdCancel.Handle, FALSE));
}
} // namespace
