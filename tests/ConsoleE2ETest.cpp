// The built Quorv.exe, started as a separate process. This program creates no
// window of its own, so the end of a session does not end it too.
#include "HVRegistry.h"
#include "Lockdown.h"
#include "PasswordHash.h"
#include "PasswordStore.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "PolicyTestSupport.h"
#include "ProcessSupport.h"
#include "Registry.h"
#include "Strings.h"
#include "TestSupport.h"
#include "TraySupport.h"
#include "UserSettings.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>

namespace {
const char kConsoleKey[] = "Quorv"; // the console's hive key: its program file's base name
const char kPassword[] = "E2e Pass"; // the console password of the files these tests make
const char kPasswordCaption[] = "Quorvane Password";
// Control ids of the password prompt.
const int kPromptLabel = 1201, kPromptEdit = 1202;

// The password prompt of process pid once it shows prompt; not the window
// that the last answer closed.
HWND WaitForPrompt(DWORD pid, const std::string &prompt, HWND previous, DWORD timeoutMs = 20000) {
  DWORD end = GetTickCount() + Patience(timeoutMs);
  for (;;) {
    for (HWND w : FindWindows(pid, kPasswordCaption, "#32770"))
      if (w != previous && ChildText(w, kPromptLabel) == prompt) return w;
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return nullptr;
    Sleep(20);
  }
}

// The console's main window (its user list told apart from a box captioned alike).
HWND WaitForMainWindow(DWORD pid, DWORD timeoutMs = 20000) {
  DWORD end = GetTickCount() + Patience(timeoutMs);
  for (;;) {
    for (HWND w : FindWindows(pid, "Quorvane", "#32770"))
      if (GetDlgItem(w, 1010)) return w;
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return nullptr;
    Sleep(20);
  }
}

// Waits until pred holds; false after timeoutMs.
bool WaitFor(const std::function<bool()> &pred, DWORD timeoutMs = 20000) {
  DWORD end = GetTickCount() + Patience(timeoutMs);
  while (!pred()) {
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
    Sleep(20);
  }
  return true;
}

// Types text into the prompt and presses OK, as the administrator would.
void Answer(HWND prompt, const std::string &text, int button = IDOK) {
  SendDlgItemMessageA(prompt, kPromptEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  PostMessageA(GetDlgItem(prompt, button), BM_CLICK, 0, 0);
}

// The message box of process pid whose text contains part; its OK pressed.
bool AcknowledgeBox(DWORD pid, const std::string &part, DWORD timeoutMs = 20000) {
  DWORD end = GetTickCount() + Patience(timeoutMs);
  for (;;) {
    for (HWND w : FindWindows(pid, "Quorvane", "#32770"))
      if (ChildText(w, 65535).find(part) != std::string::npos) {
        PostMessageA(GetDlgItem(w, IDOK), BM_CLICK, 0, 0);
        return true;
      }
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
    Sleep(20);
  }
}

class ConsoleE2ETest : public ::testing::Test {
protected:
  void SetUp() override {
    // This program works on the file under a key of its own, never the console's.
    InitPolicyNames(TestFolder() + "QvE2E.exe", WindowsDirectory());
    DeleteFileA(PolicyFileName.c_str());
    console = TestFolder() + "Quorv.exe";
    ASSERT_TRUE(FileExists(console)) << console;
  }
  // The running console's hive is reachable from here: the registry is one.
  static bool WriteProbeIntoRunningConsole(const std::string &v) {
    return SetRawValue(HKEY_LOCAL_MACHINE, std::string(kConsoleKey) + "\\Config", "Probe", REG_SZ, v);
  }
  static int ListedUsers(HWND mainWindow) {
    HWND lv = GetDlgItem(mainWindow, 1010);
    return lv ? static_cast<int>(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0)) : -1;
  }
  // Answers a first start's two prompts for a new console password and its
  // notice, as the administrator would.
  static bool SetNewPassword(DWORD pid, const std::string &password) {
    HWND first = WaitForPrompt(pid, "Enter a new password for Quorvane", nullptr);
    if (!first) return Missing("the first prompt", pid);
    Answer(first, password);
    HWND again = WaitForPrompt(pid, "Re-enter the password to verify it", first);
    if (!again) return Missing("the second prompt", pid);
    Answer(again, password);
    return AcknowledgeBox(pid, "Please write this Password in a safe place.") || Missing("the notice", pid);
  }
  // false, with what the console shows instead of what.
  static bool Missing(const char *what, DWORD pid) {
    DWORD code = 0;
    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (!h || !GetExitCodeProcess(h, &code)) code = GetLastError();
    if (h) CloseHandle(h);
    ADD_FAILURE() << "no " << what << "; the console's exit code (259: running) " << code
                  << ", its windows:" << WindowsOf(pid);
    return false;
  }
  // The main window once the password is entered and it lists users users
  // (the window shows before the file is read).
  // The file gets the console password kPassword first.
  HWND StartConsole(TProcess &p, int users) {
    LoadPolicyFile();
    WriteStoredPassword(MakePasswordHash(kPassword));
    if (!UnloadPolicyFile()) return nullptr;
    if (!p.Start("\"" + console + "\"", TestFolder())) return nullptr;
    HWND prompt = WaitForPrompt(p.pi.dwProcessId, "Enter the Quorvane password:", nullptr);
    if (!prompt) return Missing("password prompt", p.pi.dwProcessId), nullptr;
    Answer(prompt, kPassword);
    HWND main = WaitForMainWindow(p.pi.dwProcessId);
    DWORD end = GetTickCount() + Patience(20000);
    while (main && ListedUsers(main) != users) {
      if (static_cast<LONG>(end - GetTickCount()) <= 0) return Missing("full user list", p.pi.dwProcessId), nullptr;
      Sleep(20);
    }
    if (!main) Missing("main window", p.pi.dwProcessId);
    return main;
  }
  std::string console;
};

TEST_F(ConsoleE2ETest, ASecondConsoleEndsAtOnceAndTheFirstKeepsItsChanges) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob"}));
  TProcess first;
  HWND main = StartConsole(first, 2);
  ASSERT_NE(nullptr, main);
  ASSERT_TRUE(WriteProbeIntoRunningConsole("kept"));

  // The same program under a file name in other letters, and a renamed copy
  // beside it (whose hive key would be its own, Quorv2, but whose file is the same).
  std::string otherDir = TestFolder() + "other";
  CreateDirectoryA(otherDir.c_str(), nullptr);
  ASSERT_TRUE(CopyFileA(console.c_str(), (otherDir + "\\qUORV.exe").c_str(), FALSE));
  std::string renamed = TestFolder() + "Quorv2.exe";
  ASSERT_TRUE(CopyFileA(console.c_str(), renamed.c_str(), FALSE));
  for (const std::string &path : {console, otherDir + "\\qUORV.exe", renamed}) {
    SCOPED_TRACE(path);
    TProcess second;
    ASSERT_TRUE(second.Start("\"" + path + "\"", TestFolder()));
    DWORD code = 1;
    EXPECT_TRUE(second.WaitExit(15000, &code));
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(FindWindows(second.pi.dwProcessId, "Quorvane", "").empty());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Quorv2"));
  }
  DWORD type;
  std::string data;
  EXPECT_TRUE(GetRawValue(HKEY_LOCAL_MACHINE, std::string(kConsoleKey) + "\\Config", "Probe", type, data));
  EXPECT_EQ("kept", data);

  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(first.WaitExit(15000));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kConsoleKey));
  EXPECT_EQ("kept", ProbeInFile());
}


TEST_F(ConsoleE2ETest, EveryChangeIsInTheFileHoweverTheConsoleEnds) {
  // Five boxes of the Win 95 Restrictions page and the setting each one ticks.
  struct {
    int id;
    int (TUser::*get)() const;
  } changes[] = {{1141, &TUser::GetNoRun},
                 {1142, &TUser::GetNoFind},
                 {1144, &TUser::GetNoDesktop},
                 {1145, &TUser::GetDisableRegistryTools},
                 {1146, &TUser::GetNoDOS}};
  enum TEnd { Terminated, SessionEnded, Closed };
  for (TEnd end : {Terminated, SessionEnded, Closed}) {
    SCOPED_TRACE(end == Terminated ? "TerminateProcess" : end == SessionEnded ? "end of session" : "WM_CLOSE");
    DeleteFileA(PolicyFileName.c_str());
    ASSERT_TRUE(MakePolicyFile({"Ann"}));
    TProcess con;
    HWND main = StartConsole(con, 1);
    ASSERT_NE(nullptr, main);
    for (auto &c : changes) {
      HWND box = FindControl(main, c.id);
      ASSERT_NE(nullptr, box) << c.id;
      // Ann is selected at start; her boxes take input once she is shown.
      DWORD until = GetTickCount() + Patience(20000);
      while (!IsWindowEnabled(box) && static_cast<LONG>(until - GetTickCount()) > 0) Sleep(20);
      ASSERT_TRUE(IsWindowEnabled(box));
      SendMessageA(box, BM_CLICK, 0, 0); // returns once the handler has run
      ASSERT_EQ(BST_CHECKED, SendMessageA(box, BM_GETCHECK, 0, 0));
    }
    if (end == Terminated) {
      con.Kill();
    } else if (end == SessionEnded) {
      TProcess boot;
      ASSERT_TRUE(boot.Start("wineboot.exe -e"));
      EXPECT_TRUE(boot.WaitExit(30000));
    } else {
      PostMessageA(main, WM_CLOSE, 0, 0);
    }
    ASSERT_TRUE(con.WaitExit(30000));
    ASSERT_TRUE(LoadPolicyFile());
    {
      TUsers users;
      ASSERT_EQ(1, users.Count());
      for (auto &c : changes) EXPECT_EQ(1, (users.Items(0).*c.get)()) << c.id;
    }
    UnloadPolicyFile(TPolicyClose::ReadOnly);
    // A killed console's hive stays loaded at its key; the next case makes a
    // new file, which that key would no longer match.
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.UnLoadKey(kConsoleKey);
    reg.DeleteKey(kConsoleKey);
  }
}

TEST_F(ConsoleE2ETest, TheEndOfTheSessionWritesTheFileBeforeTheConsoleIsEnded) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TProcess con;
  HWND main = StartConsole(con, 1);
  ASSERT_NE(nullptr, main);
  ASSERT_TRUE(WriteProbeIntoRunningConsole("session end"));
  TProcess boot;
  ASSERT_TRUE(boot.Start("wineboot.exe -e"));
  EXPECT_TRUE(boot.WaitExit(30000));
  EXPECT_TRUE(con.WaitExit(30000));
  EXPECT_EQ("session end", ProbeInFile());
}

TEST_F(ConsoleE2ETest, ADamagedFileIsReportedInPlainWordsAndLeftUntouched) {
  const std::string garbage(3000, '\x55');
  WriteFileBytes(PolicyFileName, garbage);
  TProcess con;
  ASSERT_TRUE(con.Start("\"" + console + "\"", TestFolder()));
  HWND box = WaitForWindow(con.pi.dwProcessId, "Quorvane", "#32770", 20000);
  // The main window is shown first; the box comes on top of it.
  HWND msg = nullptr;
  DWORD end = GetTickCount() + Patience(20000);
  while (!msg && static_cast<LONG>(end - GetTickCount()) > 0) {
    for (HWND w : FindWindows(con.pi.dwProcessId, "Quorvane", "#32770"))
      if (ChildText(w, 65535).find("could not be opened") != std::string::npos) msg = w;
    Sleep(50);
  }
  ASSERT_NE(nullptr, box);
  ASSERT_NE(nullptr, msg);
  EXPECT_NE(std::string::npos, ChildText(msg, 65535).find("left the file exactly as it is"));
  PostMessageA(GetDlgItem(msg, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(con.WaitExit(20000));
  EXPECT_EQ(garbage, ReadFileBytes(PolicyFileName));
}
TEST_F(ConsoleE2ETest, APasswordSetAtTheFirstStartIsAskedForAtTheNext) {
  ASSERT_TRUE(MakePolicyFile({"Ann"})); // a user, no password yet

  const std::string password = "Blue Moon 42";
  {
    TProcess con;
    ASSERT_TRUE(con.Start("\"" + console + "\"", TestFolder()));
    DWORD pid = con.pi.dwProcessId;
    ASSERT_TRUE(SetNewPassword(pid, password));
    HWND main = WaitForMainWindow(pid);
    DWORD end = GetTickCount() + Patience(20000);
    while (ListedUsers(main) != 1 && static_cast<LONG>(end - GetTickCount()) > 0) Sleep(20);
    ASSERT_EQ(1, ListedUsers(main));
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(con.WaitExit(20000));
  }

  // The file holds a hash form, not the password.
  LoadPolicyFile();
  std::string mode = ReadStoredPassword();
  UnloadPolicyFile();
  EXPECT_TRUE(IsPasswordHash(mode)) << mode;
  EXPECT_EQ(std::string::npos, UpperCaseAZ(mode).find(UpperCaseAZ(password)));
  EXPECT_EQ(std::string::npos, ReadFileBytes(PolicyFileName).find("Blue Moon"));

  {
    // A fresh console asks for it: a wrong one is refused, the right one in
    // other letters lets it start.
    TProcess con;
    ASSERT_TRUE(con.Start("\"" + console + "\"", TestFolder()));
    DWORD pid = con.pi.dwProcessId;
    HWND prompt = WaitForPrompt(pid, "Enter the Quorvane password:", nullptr);
    ASSERT_NE(nullptr, prompt);
    Answer(prompt, "Blue Moon 43");
    ASSERT_TRUE(AcknowledgeBox(pid, "The Password you entered is invalid"));
    HWND retry = WaitForPrompt(pid, "Enter the Quorvane password:", prompt);
    ASSERT_NE(nullptr, retry);
    Answer(retry, "bLUE mOON 42");
    HWND main = WaitForMainWindow(pid);
    DWORD end = GetTickCount() + Patience(20000);
    while (ListedUsers(main) != 1 && static_cast<LONG>(end - GetTickCount()) > 0) Sleep(20);
    EXPECT_EQ(1, ListedUsers(main));
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(con.WaitExit(20000));
  }
  {
    // Cancel: the console closes by itself; the password stays.
    TProcess con;
    ASSERT_TRUE(con.Start("\"" + console + "\"", TestFolder()));
    HWND prompt = WaitForPrompt(con.pi.dwProcessId, "Enter the Quorvane password:", nullptr);
    ASSERT_NE(nullptr, prompt);
    Answer(prompt, "", IDCANCEL);
    EXPECT_TRUE(con.WaitExit(20000));
  }
  LoadPolicyFile();
  EXPECT_EQ(mode, ReadStoredPassword());
  UnloadPolicyFile();
}

TEST_F(ConsoleE2ETest, TheFirstStartSetsAPasswordAndMakesTheAdministratorTheFirstUserOnce) {
  // Control ids of the welcome wizard.
  const int kFinish = 1501, kNext = 1502, kName = 1521, kIcons = 1534;
  const std::string password = "First Run 7";
  {
    TProcess con;
    ASSERT_TRUE(con.Start("\"" + console + "\"", TestFolder()));
    DWORD pid = con.pi.dwProcessId;
    ASSERT_TRUE(SetNewPassword(pid, password));

    HWND wizard = WaitForWindow(pid, "Welcome Wizard", "#32770", 20000);
    ASSERT_NE(nullptr, wizard);
    HWND name = FindControl(wizard, kName), icons = FindControl(wizard, kIcons);
    HWND next = GetDlgItem(wizard, kNext), finish = GetDlgItem(wizard, kFinish);
    ASSERT_TRUE(name && icons && next && finish);
    // Each page is waited for, as an administrator reads it before going on.
    PostMessageA(next, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(name) != FALSE; }));
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Ann"));
    PostMessageA(next, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(icons) != FALSE; }));
    PostMessageA(next, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(finish) != FALSE; }));
    PostMessageA(finish, BM_CLICK, 0, 0);

    HWND main = WaitForMainWindow(pid);
    ASSERT_NE(nullptr, main);
    EXPECT_TRUE(WaitFor([&] { return ListedUsers(main) == 1; }));
    EXPECT_TRUE(FindWindows(pid, "Welcome Wizard", "#32770").empty());
    EXPECT_EQ(0, GetStartupMode());
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(con.WaitExit(20000));
  }
  LoadPolicyFile();
  {
    TUsers users;
    ASSERT_EQ(1, users.Count());
    EXPECT_EQ("Ann", users.Items(0).Name);
  }
  UnloadPolicyFile(TPolicyClose::ReadOnly);

  // The next start asks for that password and goes straight to the list.
  TProcess con;
  ASSERT_TRUE(con.Start("\"" + console + "\"", TestFolder()));
  DWORD pid = con.pi.dwProcessId;
  HWND prompt = WaitForPrompt(pid, "Enter the Quorvane password:", nullptr);
  ASSERT_NE(nullptr, prompt);
  Answer(prompt, password);
  HWND main = WaitForMainWindow(pid);
  ASSERT_NE(nullptr, main);
  EXPECT_TRUE(WaitFor([&] { return ListedUsers(main) == 1; }));
  EXPECT_TRUE(FindWindows(pid, "Welcome Wizard", "#32770", false).empty());
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_TRUE(con.WaitExit(20000));
}

// Ann's allowed programs as the file holds them.
std::vector<std::string> AllowedInFile() {
  std::vector<std::string> r;
  LoadPolicyFile();
  {
    TUsers users;
    TStringList apps;
    if (TUser *ann = users.FindUser("Ann")) ann->GetAllowedApps(apps);
    for (int i = 0; i < apps.Count(); ++i) {
      r.push_back(apps[i]);
      delete apps.Objects(i);
    }
  }
  UnloadPolicyFile(TPolicyClose::ReadOnly);
  return r;
}

TEST_F(ConsoleE2ETest, AProgramAddedThroughThePickerIsInTheFileAfterCloseAndGoneAfterItsRemoval) {
  // Control ids: the Programs page's list and buttons, the picker's tree and OK.
  const int kList = 1122, kAdd = 1123, kRemove = 1124, kTree = 1603, kPickerOK = 1604;
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  std::string programs = TestFolder() + "Ann Programs";
  CreateDirectoryA(programs.c_str(), nullptr);
  WriteFileBytes(programs + "\\Solo Tool.exe", "a program");
  LoadPolicyFile();
  {
    TUsers users;
    users.FindUser("Ann")->SetProgramsFolder(programs);
    users.FindUser("Ann")->SetRestrictRun(1); // so that the list takes a selection
  }
  UnloadPolicyFile();
  // No default profile folder: the picker opens on Ann's.
  HKEY k;
  if (RegOpenKeyExA(HKEY_USERS, ".default\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                    0, KEY_SET_VALUE, &k) == ERROR_SUCCESS) {
    RegDeleteValueA(k, "Programs");
    RegCloseKey(k);
  }

  {
    TProcess con;
    HWND main = StartConsole(con, 1);
    ASSERT_NE(nullptr, main);
    DWORD pid = con.pi.dwProcessId;
    HWND list = FindControl(main, kList);
    ASSERT_NE(nullptr, list);
    PostMessageA(FindControl(main, kAdd), BM_CLICK, 0, 0);
    HWND picker = WaitForWindow(pid, "Add Allowed Application", "#32770", 20000);
    ASSERT_NE(nullptr, picker);
    HWND tree = GetDlgItem(picker, kTree);
    auto root = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    auto file = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, root);
    ASSERT_NE(0, file);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, file);
    PostMessageA(GetDlgItem(picker, kPickerOK), BM_CLICK, 0, 0);
    HWND ask = WaitForWindow(pid, "Confirm", "#32770", 20000);
    ASSERT_NE(nullptr, ask);
    PostMessageA(GetDlgItem(ask, IDNO), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 1; }));
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(con.WaitExit(20000));
  }
  EXPECT_EQ(std::vector<std::string>{"Solo Tool.exe"}, AllowedInFile());

  {
    TProcess con;
    HWND main = StartConsole(con, 1);
    ASSERT_NE(nullptr, main);
    HWND list = FindControl(main, kList);
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 1; }));
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    PostMessageA(FindControl(main, kRemove), BM_CLICK, 0, 0);
    HWND ask = WaitForWindow(con.pi.dwProcessId, "Confirm", "#32770", 20000);
    ASSERT_NE(nullptr, ask);
    EXPECT_NE(std::string::npos, ChildText(ask, 65535).find("Solo Tool.exe?"));
    PostMessageA(GetDlgItem(ask, IDYES), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 0; }));
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(con.WaitExit(20000));
  }
  EXPECT_EQ(std::vector<std::string>{}, AllowedInFile());
}

// The logon name of this run (the runner sets USER for the case below).
std::string LogonName() {
  char buf[256] = "";
  DWORD size = 255;
  return GetUserNameA(buf, &size) ? buf : "";
}

TEST_F(ConsoleE2ETest, AUserAddedWithTheWizardIsListedKeptInTheFileAndLetInByTheTrayAgent) {
  const std::string name = "Quinn";
  if (LogonName() != name) GTEST_SKIP() << "runs on its own, as " << name;
  LoadPolicyFile();
  {
    TUsers users;
    users.AddUser("Ann");
  }
  TurnOn();
  ASSERT_TRUE(UnloadPolicyFile());

  TProcess con;
  HWND main = StartConsole(con, 1);
  ASSERT_NE(nullptr, main);
  const DWORD pid = con.pi.dwProcessId;
  PostMessageA(main, WM_COMMAND, MAKEWPARAM(40001, 0), 0); // Add User
  HWND wizard = WaitForWindow(pid, "New User Wizard", "#32770", 20000);
  ASSERT_NE(nullptr, wizard);
  HWND edit = FindControl(wizard, 1814), next = GetDlgItem(wizard, 1803), finish = GetDlgItem(wizard, 1804);
  ASSERT_NE(nullptr, edit);
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
  ASSERT_TRUE(NextUntilFinish(next, finish));
  PostMessageA(finish, BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(wizard) && ListedUsers(main) == 2; }, 30000));
  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(con.WaitExit(20000));

  LoadPolicyFile();
  {
    TUsers users;
    TUser *user = users.FindUser(name);
    ASSERT_NE(nullptr, user);
    EXPECT_EQ(0, user->GetRestrictRun());
    EXPECT_EQ(WindowsDirectory() + "Profiles\\" + name + "\\Desktop", user->GetDesktopFolder());
    TStringList apps;
    user->GetAllowedApps(apps);
    EXPECT_NE(-1, apps.IndexOf("QVTray.exe"));
    for (int i = 0; i < apps.Count(); ++i) delete apps.Objects(i);
  }
  UnloadPolicyFile(TPolicyClose::ReadOnly);

  // The tray agent started at the new user's logon shows its icon.
  TProcess tray;
  ASSERT_TRUE(tray.Start("\"" + TestFolder() + "QVTray.exe\"", TestFolder()));
  int icons = 0;
  DWORD end = GetTickCount() + Patience(30000);
  while (icons == 0 && static_cast<LONG>(end - GetTickCount()) > 0 && !tray.WaitExit(20))
    icons = StandaloneTrayIcons();
  EXPECT_GT(icons, 0);
  // Its window may come a moment after the icon; closing it ends the agent.
  std::vector<HWND> form;
  EXPECT_TRUE(WaitFor([&] {
    form = FindWindows(tray.pi.dwProcessId, "QuorvTray", "#32770");
    return !form.empty();
  }));
  for (HWND w : form) PostMessageA(w, WM_CLOSE, 0, 0);
  EXPECT_TRUE(tray.WaitExit(10000));
}

TEST_F(ConsoleE2ETest, AdditionsToTheDesktopAreOnDiskAndARepointedProgramsFolderIsInTheFile) {
  // Control ids: the Win 95 Folders page, the input box's edit, the picker's
  // New Shortcut button, the wizard's command line, Next and Finish.
  const int kCombo = 1701, kBrowse = 1703, kTree = 1705, kAddShortcut = 1706, kAddFolder = 1707;
  const int kInputEdit = 100, kNewShortcut = 1605, kCommandLine = 1728, kNext = 1723,
            kFinish = 1724, kName = 1731;
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  std::string programs = TestFolder() + "Ann Programs", desktop = TestFolder() + "Ann Desktop";
  std::string moved = programs + "\\Moved";
  for (const std::string &d : {programs, moved, desktop}) CreateDirectoryA(d.c_str(), nullptr);
  std::string tool = TestFolder() + "word pad.exe";
  WriteFileBytes(tool, "a program");
  LoadPolicyFile();
  {
    TUsers users;
    users.FindUser("Ann")->SetProgramsFolder(programs);
    users.FindUser("Ann")->SetDesktopFolder(desktop);
  }
  UnloadPolicyFile();

  {
    TProcess con;
    HWND main = StartConsole(con, 1);
    ASSERT_NE(nullptr, main);
    DWORD pid = con.pi.dwProcessId;
    HWND combo = FindControl(main, kCombo), tree = FindControl(main, kTree);
    ASSERT_NE(nullptr, combo);
    // Picks an item as a click in the drop-down list does.
    auto choose = [&](int item) {
      SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
      SendMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(kCombo, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(combo));
    };
    auto selectRoot = [&] {
      SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    };
    choose(2);

    selectRoot();
    PostMessageA(FindControl(main, kAddFolder), BM_CLICK, 0, 0);
    HWND input = WaitForWindow(pid, "Create Folder", "#32770", 20000);
    ASSERT_NE(nullptr, input);
    SendDlgItemMessageA(input, kInputEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Letters"));
    PostMessageA(GetDlgItem(input, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return FolderExists(desktop + "\\Letters"); }));

    selectRoot();
    PostMessageA(FindControl(main, kAddShortcut), BM_CLICK, 0, 0);
    HWND picker = WaitForWindow(pid, "Select Application Shortcut", "#32770", 20000);
    ASSERT_NE(nullptr, picker);
    PostMessageA(GetDlgItem(picker, kNewShortcut), BM_CLICK, 0, 0);
    HWND wizard = WaitForWindow(pid, "Create Shortcut", "#32770", 20000);
    ASSERT_NE(nullptr, wizard);
    SendMessageA(FindControl(wizard, kCommandLine), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(tool.c_str()));
    PostMessageA(FindControl(wizard, kNext), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return ChildText(GetParent(FindControl(wizard, kName)), kName) == "Word pad"; }));
    PostMessageA(FindControl(wizard, kFinish), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return FileExists(desktop + "\\Word pad.lnk"); }));

    // The Programs folder re-pointed: the dialog opens on the folder shown,
    // and its first sub-folder is chosen.
    choose(0);
    PostMessageA(FindControl(main, kBrowse), BM_CLICK, 0, 0);
    HWND ask = WaitForWindow(pid, "Confirm", "#32770", 20000);
    ASSERT_NE(nullptr, ask);
    PostMessageA(GetDlgItem(ask, IDYES), BM_CLICK, 0, 0);
    HWND browse = WaitForWindow(pid, "Browse for Folder", "#32770", 20000);
    ASSERT_NE(nullptr, browse);
    HWND folders = FindWindowExA(browse, nullptr, WC_TREEVIEWA, nullptr);
    ASSERT_NE(nullptr, folders);
    HTREEITEM child = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      auto at = SendMessageA(folders, TVM_GETNEXTITEM, TVGN_CARET, 0);
      SendMessageA(folders, TVM_EXPAND, TVE_EXPAND, at);
      child = reinterpret_cast<HTREEITEM>(SendMessageA(folders, TVM_GETNEXTITEM, TVGN_CHILD, at));
      return child != nullptr;
    }));
    SendMessageA(folders, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child));
    PostMessageA(GetDlgItem(browse, IDOK), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(browse); }));
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(con.WaitExit(20000));
  }
  EXPECT_TRUE(FolderExists(desktop + "\\Letters"));
  EXPECT_TRUE(FileExists(desktop + "\\Word pad.lnk"));
  LoadPolicyFile();
  std::string stored;
  {
    TUsers users;
    stored = users.FindUser("Ann")->GetProgramsFolder();
  }
  UnloadPolicyFile();
  EXPECT_TRUE(SameText(moved, stored)) << stored;
}
// The uninstaller's close (cancel-mode, then close, posted) while Remove
// User's first question is up: the console ends cleanly, its file written,
// nobody removed.
TEST_F(ConsoleE2ETest, TheUninstallersCloseWhileARemoveQuestionIsUpEndsTheConsoleCleanly) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob"}));
  TProcess con;
  HWND main = StartConsole(con, 2);
  ASSERT_NE(nullptr, main);
  ASSERT_TRUE(WriteProbeIntoRunningConsole("before the close"));
  // The start-up selected the first user.
  PostMessageA(main, WM_COMMAND, MAKEWPARAM(40002, 0), 0); // Remove User
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    for (HWND w : FindWindows(con.pi.dwProcessId, "Confirm", "#32770"))
      if (ChildText(w, 65535).find("Are you sure you want to remove") != std::string::npos) box = w;
    return box != nullptr;
  }));
  PostMessageA(main, WM_CANCELMODE, 0, 0);
  PostMessageA(main, WM_CLOSE, 0, 0);
  DWORD code = 1;
  ASSERT_TRUE(con.WaitExit(30000, &code));
  EXPECT_EQ(0u, code); // no illegal operation, no error box left waiting
  EXPECT_EQ((std::vector<std::string>{"Ann", "Bob"}), UsersInFile());
  EXPECT_EQ("before the close", ProbeInFile());
}

// F1 asks Windows Help for the help file beside the console; with none
// there, Wine's Windows Help says so, and once answered the console goes on.
TEST_F(ConsoleE2ETest, F1AsksWindowsHelpForTheHelpFileBesideTheConsole) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  DeleteFileA((TestFolder() + "quorv.hlp").c_str());
  TProcess con;
  HWND main = StartConsole(con, 1);
  ASSERT_NE(nullptr, main);
  HWND list = GetDlgItem(main, 1010);
  PostMessageA(list, kKeyF1, 0, 0);
  // The box may belong to Windows Help's own process: every window is looked at.
  static HWND box;
  box = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    EnumWindows([](HWND w, LPARAM) CALLBACK -> BOOL {
      char cls[16] = "";
      GetClassNameA(w, cls, sizeof cls);
      if (std::string(cls) == "#32770" && IsWindowVisible(w) &&
          ChildText(w, 65535).find("quorv.hlp") != std::string::npos)
        box = w;
      return box == nullptr;
    }, 0);
    return box != nullptr;
  })) << "no word from Windows Help";
  std::string text = ChildText(box, 65535);
  EXPECT_NE(std::string::npos, text.find(TestFolder() + "quorv.hlp")) << text;
  HWND no = GetDlgItem(box, IDNO);
  PostMessageA(no ? no : GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  // The console answers again, and closes as usual.
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }));
  DWORD_PTR r = 0;
  EXPECT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &r));
  PostMessageA(main, WM_CLOSE, 0, 0);
  DWORD code = 1;
  EXPECT_TRUE(con.WaitExit(30000, &code));
  EXPECT_EQ(0u, code);
}

} // namespace

