// A console killed at each step of creating a user, by the welcome wizard and
// by the new-user wizard: the next start of the real console ends with no such
// user left (what was left named and removed) or with the complete user.
// The killed one is the console itself with a test's hook that ends it with
// TerminateProcess at the step QV_KILL_AT names (KillableConsole.cpp).
#include "HVRegistry.h"
#include "Lockdown.h"
#include "PasswordHash.h"
#include "PasswordStore.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "PolicyTestSupport.h"
#include "ProcessSupport.h"
#include "Strings.h"
#include "TestSupport.h"
#include "UserSettings.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>

namespace {
const char kPassword[] = "Kill Pass 3";
const char kHalfMade[] = "was creating the user";
const DWORD kKilled = 9; // the hook's exit code

bool WaitFor(const std::function<bool()> &pred, DWORD timeoutMs = 30000) {
  DWORD end = GetTickCount() + timeoutMs;
  while (!pred()) {
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
    Sleep(20);
  }
  return true;
}

// The visible dialog-class windows of pid captioned caption.
std::vector<HWND> Dialogs(DWORD pid, const char *caption) { return FindWindows(pid, caption, "#32770"); }

// The password prompt of pid showing prompt (label 1201, edit 1202) answered with OK.
bool AnswerPrompt(DWORD pid, const std::string &prompt, HWND &previous) {
  HWND found = nullptr;
  if (!WaitFor([&] {
        for (HWND w : Dialogs(pid, "Quorvane Password"))
          if (w != previous && ChildText(w, 1201) == prompt) found = w;
        return found != nullptr;
      }))
    return false;
  SendDlgItemMessageA(found, 1202, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kPassword));
  PostMessageA(GetDlgItem(found, IDOK), BM_CLICK, 0, 0);
  previous = found;
  return true;
}

// The console's main window: the user list (1010) in a "Quorvane" dialog.
HWND MainWindow(DWORD pid) {
  for (HWND w : Dialogs(pid, "Quorvane"))
    if (GetDlgItem(w, 1010)) return w;
  return nullptr;
}
int Listed(HWND main) { return static_cast<int>(SendMessageA(GetDlgItem(main, 1010), LVM_GETITEMCOUNT, 0, 0)); }

enum TWizard { Welcome, NewUser };
struct TKillCase {
  TWizard wizard;
  const char *step;
};

void PrintTo(const TKillCase &c, std::ostream *os) {
  *os << (c.wizard == Welcome ? "welcome wizard, " : "new-user wizard, ") << c.step;
}

class CreationKillTest : public ::testing::TestWithParam<TKillCase> {
protected:
  void SetUp() override {
    // This program's own key; the consoles work on the same file under theirs.
    InitPolicyNames(TestFolder() + "QvKill.exe", WindowsDirectory());
    DeleteFileA(PolicyFileName.c_str());
    user = GetParam().wizard == Welcome ? "Ada" : "carol";
    profile = WindowsDirectory() + "Profiles\\" + user;
  }
  void TearDown() override { SetEnvironmentVariableA("QV_KILL_AT", nullptr); }

  // The welcome wizard of a first start, Finish with the name user.
  void CreateFirstUser(DWORD pid) {
    HWND prompt = nullptr;
    ASSERT_TRUE(AnswerPrompt(pid, "Enter a new password for Quorvane", prompt));
    ASSERT_TRUE(AnswerPrompt(pid, "Re-enter the password to verify it", prompt));
    HWND note = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      for (HWND w : Dialogs(pid, "Quorvane"))
        if (ChildText(w, 65535).find("safe place") != std::string::npos) note = w;
      return note != nullptr;
    }));
    PostMessageA(GetDlgItem(note, IDOK), BM_CLICK, 0, 0);
    HWND wizard = WaitForWindow(pid, "Welcome Wizard", "#32770", 30000);
    ASSERT_NE(nullptr, wizard);
    HWND name = FindControl(wizard, 1521), icons = FindControl(wizard, 1534);
    HWND next = GetDlgItem(wizard, 1502), finish = GetDlgItem(wizard, 1501);
    PostMessageA(next, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(name) != FALSE; }));
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(user.c_str()));
    PostMessageA(next, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(icons) != FALSE; }));
    PostMessageA(next, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(finish) != FALSE; }));
    PostMessageA(finish, BM_CLICK, 0, 0);
  }

  // Add User in the main window over a file with Ann, the name user, "Disable
  // 'Run' Command" ticked, Next to Finish.
  void CreateAnotherUser(DWORD pid) {
    HWND prompt = nullptr;
    ASSERT_TRUE(AnswerPrompt(pid, "Enter the Quorvane password:", prompt));
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (main = MainWindow(pid)) && Listed(main) == 1; }));
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(40001, 0), 0);
    HWND wizard = WaitForWindow(pid, "New User Wizard", "#32770", 30000);
    ASSERT_NE(nullptr, wizard);
    HWND edit = FindControl(wizard, 1814), next = GetDlgItem(wizard, 1803), finish = GetDlgItem(wizard, 1804);
    ASSERT_NE(nullptr, edit);
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(user.c_str()));
    SendMessageA(FindControl(wizard, 1841), BM_SETCHECK, BST_CHECKED, 0);
    ASSERT_TRUE(NextUntilFinish(next, finish));
    PostMessageA(finish, BM_CLICK, 0, 0);
  }

  // The next start of the real console: every kept copy offered is taken (the
  // worst case: what the killed one had in memory), and the half-made user it
  // names is removed. Ends once the list or the welcome wizard shows; whether
  // the half-made user was named goes to named.
  void StartAgain(TProcess &con, bool &named, bool &wizardShown) {
    named = wizardShown = false;
    ASSERT_TRUE(con.Start("\"" + TestFolder() + "Quorv.exe\"", TestFolder()));
    DWORD pid = con.pi.dwProcessId;
    HWND prompt = nullptr;
    ASSERT_TRUE(AnswerPrompt(pid, "Enter the Quorvane password:", prompt));
    std::vector<HWND> answered;
    bool done = WaitFor([&] {
      HWND main = MainWindow(pid);
      if (main && Listed(main) > 0) return true;
      if (!Dialogs(pid, "Welcome Wizard").empty()) return wizardShown = true;
      for (HWND w : Dialogs(pid, "Quorvane")) {
        if (w == main || std::find(answered.begin(), answered.end(), w) != answered.end()) continue;
        if (ChildText(w, 65535).find(kHalfMade) != std::string::npos) {
          named = true;
          EXPECT_NE(std::string::npos, ChildText(w, 65535).find("\"" + user + "\""));
        }
        HWND yes = GetDlgItem(w, IDYES);
        PostMessageA(yes ? yes : GetDlgItem(w, IDOK), BM_CLICK, 0, 0);
        answered.push_back(w);
      }
      return false;
    });
    ASSERT_TRUE(done);
  }

  std::string user, profile;
};

TEST_P(CreationKillTest, AKillLeavesNoUserOrTheCompleteOne) {
  const TKillCase &c = GetParam();
  if (c.wizard == NewUser) {
    ASSERT_TRUE(MakePolicyFile({"Ann"}));
    LoadPolicyFile();
    WriteStoredPassword(MakePasswordHash(kPassword));
    ASSERT_TRUE(UnloadPolicyFile());
  }
  {
    SetEnvironmentVariableA("QV_KILL_AT", c.step);
    TProcess killable;
    ASSERT_TRUE(killable.Start("\"" + TestFolder() + "killable\\Quorv.exe\"", TestFolder() + "killable"));
    SetEnvironmentVariableA("QV_KILL_AT", nullptr);
    if (c.wizard == Welcome)
      CreateFirstUser(killable.pi.dwProcessId);
    else
      CreateAnotherUser(killable.pi.dwProcessId);
    DWORD code = 0;
    ASSERT_TRUE(killable.WaitExit(60000, &code)) << "not ended at " << c.step;
    ASSERT_EQ(kKilled, code) << "the step was never reached";
  }

  TProcess con;
  bool named = false, wizardShown = false;
  StartAgain(con, named, wizardShown);
  DWORD pid = con.pi.dwProcessId;
  if (wizardShown) {
    // No first user: the set-up runs again; cancelling it closes the console.
    EXPECT_EQ(Welcome, c.wizard);
    HWND wizard = Dialogs(pid, "Welcome Wizard").front();
    PostMessageA(GetDlgItem(wizard, IDCANCEL), BM_CLICK, 0, 0);
  } else {
    PostMessageA(MainWindow(pid), WM_CLOSE, 0, 0);
  }
  ASSERT_TRUE(con.WaitExit(30000));

  ASSERT_TRUE(LoadPolicyFile());
  {
    TUsers users;
    TUser *u = users.FindUser(user);
    EXPECT_EQ("", UserBeingCreated());
    EXPECT_EQ(c.wizard == Welcome ? 0 : 1, users.Count() - (u ? 1 : 0));
    if (!u) {
      // Nothing of the user is left to be taken for one.
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::string(kProfileListKey) + "\\" + user));
      EXPECT_FALSE(FolderExists(profile));
    } else {
      EXPECT_FALSE(named) << "a complete user was named as half made";
      EXPECT_EQ(profile, u->GetProfileImagePath());
      EXPECT_TRUE(FileExists(profile + "\\user.dat"));
      TStringList apps;
      u->GetAllowedApps(apps);
      EXPECT_NE(-1, apps.IndexOf(c.wizard == Welcome ? "qvtray.exe" : "QVTray.exe"));
      for (int i = 0; i < apps.Count(); ++i) delete apps.Objects(i);
      if (c.wizard == Welcome) {
        EXPECT_EQ(0, GetStartupMode()) << "the first user without the lockdown on";
      } else {
        EXPECT_EQ(1, u->GetNoRun());
        EXPECT_EQ(profile + "\\Desktop", u->GetDesktopFolder());
        EXPECT_TRUE(FolderExists(profile + "\\Desktop"));
      }
    }
  }
  UnloadPolicyFile(TPolicyClose::ReadOnly);
}

// Every step at which creating a user can be cut off, in the order they come.
const TKillCase kCases[] = {
    {Welcome, "checked"},       {Welcome, "marked"},        {Welcome, "mark saved"},
    {Welcome, "profile entry"}, {Welcome, "profile folder"}, {Welcome, "user.dat"},
    {Welcome, "settings"},      {Welcome, "lockdown on"},   {Welcome, "unmarked"},
    {Welcome, "finished"},
    {NewUser, "checked"},       {NewUser, "marked"},        {NewUser, "mark saved"},
    {NewUser, "profile entry"}, {NewUser, "profile folder"}, {NewUser, "user.dat"},
    {NewUser, "restrictions"},  {NewUser, "allowed programs"}, {NewUser, "folders"},
    {NewUser, "shortcuts"},     {NewUser, "unmarked"},      {NewUser, "finished"},
};

std::string CaseName(const ::testing::TestParamInfo<TKillCase> &info) {
  std::string name = std::string(info.param.wizard == Welcome ? "Welcome_" : "NewUser_") + info.param.step;
  for (char &ch : name)
    if (ch == ' ' || ch == '.') ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EachStep, CreationKillTest, ::testing::ValuesIn(kCases), CaseName);
} // namespace
