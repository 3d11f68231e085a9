// The built programs together: a running console and tray agent, then the
// uninstaller started with the product folder and its button pressed.
#include "Paths.h"
#include "HVRegistry.h"
#include "Lockdown.h"
#include "PasswordHash.h"
#include "PasswordStore.h"
#include "PolicyStore.h"
#include "ProcessSupport.h"
#include "TestSupport.h"
#include "UserSettings.h"

#include <commctrl.h>
#include <gtest/gtest.h>

namespace {
const char kPassword[] = "Uninstall E2e";
const char kProduct[] = "C:\\Program Files\\Quorvane";
const char kPrograms[] = "C:\\Start Programs";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvane";
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Control IDs of the uninstall button, the console's user list and the password prompt's edit box,
// matched by the predicates below.
const int kCmdUninstall = 1001, kUserList = 1010, kPromptEdit = 1202;

// The first window of process pid with this caption for which pick holds.
HWND WaitFor(DWORD pid, const char *caption, bool (*pick)(HWND), DWORD timeoutMs = 30000) {
  // The deadline uses a signed difference, so it holds even when GetTickCount wraps.
  DWORD end = GetTickCount() + Patience(timeoutMs);
  for (;;) {
    // Only dialog-class windows with that exact caption are offered to pick.
    for (HWND w : FindWindows(pid, caption, "#32770"))
      if (pick(w)) return w;
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return nullptr;
    Sleep(20);
  }
}

bool IsPrompt(HWND w) { return GetDlgItem(w, kPromptEdit) != nullptr; }
bool IsConsoleWithUsers(HWND w) {
  HWND lv = GetDlgItem(w, kUserList);
  // Exactly two items: the two users written below. So the console has loaded the file before the
  // test goes on.
  return lv && SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0) == 2;
}
bool IsAny(HWND) { return true; }
bool IsUninstallDialog(HWND w) { return GetDlgItem(w, kCmdUninstall) != nullptr; }
bool IsNotice(HWND w) { return ChildText(w, 65535).find("uninstalled") != std::string::npos; }

std::string ShortOf(const std::string &path) {
  char buf[MAX_PATH] = "";
  DWORD n = GetShortPathNameA(path.c_str(), buf, sizeof buf);
  // A zero length (no such path, or a failure) gives the long path back unchanged.
  return n ? std::string(buf, n) : path;
}

// Started as the README says: from the product folder, with that folder as
// its argument. Its own file, which no Windows lets go while it runs, is
// all that stays, listed for the next start of Windows.
TEST(UninstallE2E, TheProgramsEndFirstThenEverythingOfTheProductGoes) {
  // The logged-on user is one of the two users added below. Its profile folder is expected to stay
  // at the end.
  ASSERT_EQ("Quinn", [] {
    char b[256] = "";
    DWORD n = 255;
    return GetUserNameA(b, &n) ? std::string(b) : std::string();
  }()) << "USER is set by the test's runner";
  // This program reads the file under a key of its own.
  InitPolicyNames(TestFolder() + "QvUninstallE2E.exe", WindowsDirectory());
  // Deleting the file first means the file holds only the users added below.
  DeleteFileA(PolicyFileName.c_str());
  CreateDirectoryA("C:\\Program Files", nullptr);
  CreateDirectoryA(kProduct, nullptr);
  CreateDirectoryA((std::string(kProduct) + "\\UserIcon").c_str(), nullptr);
  for (const char *f : {"Quorv.exe", "QVTray.exe", "QuorvUninstall.exe", "default.ico", "UserIcon\\Blue.ico",
                        "UserIcon\\Green.ico"})
    ASSERT_TRUE(CopyFileA((TestFolder() + f).c_str(), (std::string(kProduct) + "\\" + f).c_str(), FALSE)) << f;
  const std::string product = kProduct;
  const std::string uninstaller = product + "\\QuorvUninstall.exe";
  const std::string uninstallerShort = ShortOf(uninstaller);
  {
    // The users' scope ends before UnloadPolicyFile writes the file, which must succeed before any
    // program starts.
    LoadPolicyFile();
    {
      TUsers users;
      users.AddUser("Ann");
      users.AddUser("Quinn");
    }
    WriteStoredPassword(MakePasswordHash(kPassword));
    TurnOn();
    ASSERT_TRUE(UnloadPolicyFile());
  }
  // 0 is the mode with the lockdown on, and the uninstaller is expected to switch it off, so it
  // reads nonzero at the end.
  ASSERT_EQ(0, GetStartupMode());
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", REG_SZ, "Quorvane"));
  CreateDirectoryA(kPrograms, nullptr);
  WriteFileBytes(std::string(kPrograms) + "\\Quorvane.lnk", "link");
  ASSERT_TRUE(SetRawValue(HKEY_CURRENT_USER, kShellFolders, "Programs", REG_SZ, kPrograms));

  TProcess console, tray, uninstall;
  ASSERT_TRUE(console.Start("\"" + product + "\\Quorv.exe\"", product));
  // The console asks for the password first; the text is set directly in the edit box and OK is
  // clicked.
  HWND prompt = WaitFor(console.pi.dwProcessId, "Quorvane Password", IsPrompt);
  ASSERT_NE(nullptr, prompt);
  SendDlgItemMessageA(prompt, kPromptEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kPassword));
  PostMessageA(GetDlgItem(prompt, IDOK), BM_CLICK, 0, 0);
  ASSERT_NE(nullptr, WaitFor(console.pi.dwProcessId, "Quorvane", IsConsoleWithUsers));
  // A change only the running console holds: it reaches the file only if the
  // console saves before the uninstaller opens the file.
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, "Quorv\\Config", "Probe", REG_SZ, "console saved"));
  ASSERT_TRUE(tray.Start("\"" + product + "\\QVTray.exe\"", product));
  ASSERT_NE(nullptr, WaitFor(tray.pi.dwProcessId, "QuorvTray", IsAny));

  ASSERT_TRUE(uninstall.Start("\"" + uninstaller + "\" \"" + product + "\"", product));
  HWND dialog = WaitFor(uninstall.pi.dwProcessId, "Uninstall Quorvane", IsUninstallDialog);
  ASSERT_NE(nullptr, dialog);
  // Posting rather than sending keeps this thread free to poll while the uninstaller works.
  PostMessageA(GetDlgItem(dialog, kCmdUninstall), BM_CLICK, 0, 0);
  HWND notice = WaitFor(uninstall.pi.dwProcessId, "Uninstall Quorvane", IsNotice, 60000);
  ASSERT_NE(nullptr, notice);
  // A zero wait: both programs must already have ended by the time the notice shows.
  EXPECT_TRUE(console.WaitExit(0));
  EXPECT_TRUE(tray.WaitExit(0));
  EXPECT_EQ(0u, ChildText(notice, 65535)
                    .find("Quorvane has been uninstalled.  You should now restart your computer.\r\n\r\n"
                          "Windows must be restarted to delete \"QuorvUninstall.exe\" in the folder \"" +
                          product + "\"; the folder is then empty, and you can delete it.\r\n\r\nWindows may"))
      << ChildText(notice, 65535);
  // No warning box came up during the run.
  EXPECT_TRUE(FindWindows(uninstall.pi.dwProcessId, "Warning", "#32770").empty());
  PostMessageA(GetDlgItem(notice, IDOK), BM_CLICK, 0, 0);
  // 99 is preset so an exit code that was never read fails the check.
  DWORD code = 99;
  ASSERT_TRUE(uninstall.WaitExit(30000, &code));
  EXPECT_EQ(0u, code);

  {
    // Reopening the file shows what the uninstaller left in it: no users, and the probe value the
    // console saved.
    TPolicyFile file;
    TUsers users;
    EXPECT_EQ(0, users.Count());
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey(HiveKeyName + "\\Config", false);
    EXPECT_EQ("console saved", reg.ReadString("Probe"));
  }
  for (const char *name : {"Ann", "Quinn"})
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::string(kProfileListKey) + "\\" + name)) << name;
  EXPECT_FALSE(FolderExists(WindowsDirectory() + "Profiles\\Ann"));
  EXPECT_TRUE(FolderExists(WindowsDirectory() + "Profiles\\Quinn")); // the logged-on user's
  EXPECT_NE(0, GetStartupMode());
  // Only the uninstaller's own file stays in the product folder.
  EXPECT_EQ(std::vector<std::string>{"QuorvUninstall.exe"}, Listing(product));
  // The uninstaller's line comes before the policy file's, both by short name, so Windows deletes
  // them at its next start.
  EXPECT_EQ("[rename]\r\nNUL=" + uninstallerShort + "\r\nNUL=" + ShortOf(PolicyFileName) + "\r\n",
            ReadFileBytes(WindowsDirectory() + "wininit.ini"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(FileExists(std::string(kPrograms) + "\\Quorvane.lnk"));
}
} // namespace
