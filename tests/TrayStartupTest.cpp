// The tray agent's logon check in this process, with a stand-in for the
// log-off call: lockdown off, no file, no users, unreadable file, a listed
// name in other letters, an unlisted name with the notice.
#include "Application.h"
#include "BadUser.h"
#include "ExitWindows.h"
#include "Lockdown.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "PolicyTestSupport.h"
#include "ProcessSupport.h"
#include "Startup.h"
#include "Strings.h"
#include "TestSupport.h"
#include "UserSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {
const char kLogonKey[] = "Network\\Logon";
const char kUpdateKey[] = "System\\CurrentControlSet\\control\\Update";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kNoUsers[] = "No users were found in your Quorvane configuration file.  Quorvane will "
                        "be turned off.  Please Shutdown and Restart your computer";

class TrayStartupTest : public ::testing::Test {
protected:
  void SetUp() override {
    app = std::make_unique<TApplication>(GetModuleHandleA(nullptr));
    InitPolicyNames(TestFolder() + "QVTray.exe", WindowsDirectory());
    DeleteFileA(PolicyFileName.c_str());
    saved = ExitWindowsCall;
    ExitWindowsCall = [this](UINT flags) {
      exitRequests.push_back(flags);
      if (flags != EWX_LOGOFF) return TRUE;
      if (logOff == TLogOff::Refused) return FALSE;
      // Windows asks the programs after the call has returned.
      HWND w = app->Handle();
      if (logOff == TLogOff::Ends) PostMessageA(w, WM_QUERYENDSESSION, 0, 0);
      if (logOff != TLogOff::Unheard) PostMessageA(w, WM_ENDSESSION, logOff == TLogOff::Ends, 0);
      return TRUE;
    };
    savedWait = LogOffWaitMs;
    logonName = LogonUserName();
    if (logonName.empty() || UpperCaseAZ(logonName) == logonName) GTEST_SKIP() << "needs a logon name with a small letter";
  }
  void TearDown() override {
    ExitWindowsCall = saved;
    LogOffWaitMs = savedWait;
    UnloadPolicyFile();
    app.reset();
  }
  // The lockdown on, as the console leaves it.
  static void SwitchOn() {
    LoadPolicyFile();
    TurnOn();
    UnloadPolicyFile();
    ASSERT_EQ(0, GetStartupMode());
  }
  // A key where the agent would open the file: gone if it did.
  static void MarkHiveKey() { SetRawValue(HKEY_LOCAL_MACHINE, HiveKeyName + "\\Marker", "m", REG_SZ, "x"); }
  static bool SwitchedOff() {
    DWORD type;
    std::string data;
    return GetStartupMode() == 1 && !GetRawValue(HKEY_LOCAL_MACHINE, kUpdateKey, "NetworkPath", type, data) &&
           !GetRawValue(HKEY_LOCAL_MACHINE, kRunKey, "QVTray", type, data);
  }
  std::unique_ptr<TApplication> app;
  TRecordingDialogs dialogs;
  TExitWindowsFunc saved;
  UINT savedWait = 0;
  std::vector<UINT> exitRequests;
  // What Windows makes of a log-off request: the session ends; the call
  // fails; a program asked after the agent says no (WM_ENDSESSION FALSE); one
  // asked before it says no (the agent hears nothing).
  enum class TLogOff { Ends, Refused, Stopped, Unheard } logOff = TLogOff::Ends;
  std::string logonName;
};

TEST_F(TrayStartupTest, LockdownOffOrNoFileSwitchesOffAndEndsSilently) {
  struct {
    const char *what;
    int userProfiles;
    bool file;
  } cases[] = {{"user profiles off", 0, true}, {"no policy file named", -1, true}, {"no file", 1, false}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(PolicyFileName.c_str());
    if (c.file) {
      ASSERT_TRUE(MakePolicyFile({logonName}));
    }
    SwitchOn();
    if (c.userProfiles == 0)
      SetRawValue(HKEY_LOCAL_MACHINE, kLogonKey, "UserProfiles", REG_DWORD, std::string(4, '\0'));
    if (c.userProfiles == -1) SetRawValue(HKEY_LOCAL_MACHINE, kUpdateKey, "NetworkPath", REG_SZ, "");
    if (!c.file) DeleteFileA(PolicyFileName.c_str());
    SetRawValue(HKEY_LOCAL_MACHINE, kLogonKey, "username", REG_SZ, "Ann");
    MarkHiveKey();
    EXPECT_FALSE(CheckUserAtStartup());
    EXPECT_TRUE(SwitchedOff());
    DWORD type;
    std::string data;
    EXPECT_FALSE(GetRawValue(HKEY_LOCAL_MACHINE, kLogonKey, "username", type, data));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, HiveKeyName + "\\Marker")) << "the file is not opened";
    EXPECT_EQ(c.file, FileExists(PolicyFileName));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(exitRequests.empty());
  }
}

// Another policy file named: the machine follows someone else's system
// policies, and only the agent's own start at logon goes; with user profiles
// off beside it, the agent switches off as it does elsewhere.
TEST_F(TrayStartupTest, BesideAnotherPolicyFileOnlyTheAgentsOwnRunValueGoes) {
  ASSERT_TRUE(MakePolicyFile({logonName}));
  for (const char *other : {"C:\\other\\Quorv.pol.old", "\\\\server\\netlogon\\config.pol"}) {
    SCOPED_TRACE(other);
    SwitchOn();
    SetRawValue(HKEY_LOCAL_MACHINE, kUpdateKey, "NetworkPath", REG_SZ, other);
    SetRawValue(HKEY_LOCAL_MACHINE, kLogonKey, "username", REG_SZ, "Ann");
    ASSERT_EQ(2, GetStartupMode());
    std::string before = DumpKey(HKEY_LOCAL_MACHINE, kUpdateKey) + DumpKey(HKEY_LOCAL_MACHINE, kLogonKey);
    MarkHiveKey();
    EXPECT_FALSE(CheckUserAtStartup());
    EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, kUpdateKey) + DumpKey(HKEY_LOCAL_MACHINE, kLogonKey));
    DWORD type;
    std::string data;
    EXPECT_FALSE(GetRawValue(HKEY_LOCAL_MACHINE, kRunKey, "QVTray", type, data));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, HiveKeyName + "\\Marker")) << "the file is not opened";
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(exitRequests.empty());
  }
  SetRawValue(HKEY_LOCAL_MACHINE, kLogonKey, "UserProfiles", REG_DWORD, std::string(4, '\0'));
  SetRawValue(HKEY_LOCAL_MACHINE, kRunKey, "QVTray", REG_SZ, "\"C:\\Quorvane\\QVTray.exe\"");
  EXPECT_FALSE(CheckUserAtStartup());
  EXPECT_TRUE(SwitchedOff());
}

TEST_F(TrayStartupTest, AnEmptyListSaysSoThenSwitchesOff) {
  ASSERT_TRUE(MakePolicyFile({}));
  SwitchOn();
  EXPECT_FALSE(CheckUserAtStartup());
  EXPECT_TRUE(NoUsersFound);
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_EQ(kNoUsers, dialogs.boxes[0].text);
  EXPECT_EQ("Quorvane", dialogs.boxes[0].caption);
  EXPECT_EQ(static_cast<UINT>(MB_OK), dialogs.boxes[0].flags);
  EXPECT_TRUE(SwitchedOff());
  EXPECT_TRUE(exitRequests.empty());
  EXPECT_FALSE(PolicyLoaded);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, HiveKeyName));
}

TEST_F(TrayStartupTest, AnUnreadableFileIsNamedAsSuchAndLeftAsItIs) {
  ASSERT_TRUE(MakePolicyFile({logonName}));
  SwitchOn();
  const std::string garbage(2000, '\x5a');
  WriteFileBytes(PolicyFileName, garbage);
  EXPECT_FALSE(CheckUserAtStartup());
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find("could not be opened")) << dialogs.boxes[0].text;
  EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find("will be turned off"));
  EXPECT_TRUE(SwitchedOff());
  EXPECT_EQ(garbage, ReadFileBytes(PolicyFileName));
  EXPECT_TRUE(exitRequests.empty());
}

TEST_F(TrayStartupTest, AListedNameInOtherLettersMayStay) {
  ASSERT_TRUE(MakePolicyFile({"Zed", UpperCaseAZ(logonName), "Ann"}));
  SwitchOn();
  std::string before = ReadFileBytes(PolicyFileName);
  EXPECT_TRUE(CheckUserAtStartup());
  EXPECT_EQ(logonName, CurrentUserName);
  EXPECT_FALSE(NoUsersFound);
  EXPECT_FALSE(UserRejected);
  EXPECT_EQ(0, GetStartupMode());
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(exitRequests.empty());
  EXPECT_FALSE(PolicyLoaded);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, HiveKeyName));
}

TEST_F(TrayStartupTest, ANameThatTheRegistryTakesForAListedOneIsThatUser) {
  // Windows gives such a logon the listed user's key, and so its restrictions.
  std::string other = logonName;
  for (char &c : other) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) c = static_cast<char>(b - 0x20); // code page 1252
  }
  if (other == logonName) GTEST_SKIP() << "needs a logon name with a small letter beyond a-z";
  ASSERT_TRUE(MakePolicyFile({UpperCaseAZ(other)}));
  SwitchOn();
  EXPECT_TRUE(CheckUserAtStartup());
  EXPECT_FALSE(UserRejected);
  EXPECT_TRUE(exitRequests.empty());
}

TEST_F(TrayStartupTest, AUserWhoseCreationNeverEndedIsTurnedAway) {
  ASSERT_TRUE(MakePolicyFile({"Zed"}));
  {
    // What a console killed while it created the user left in the file.
    TPolicyFile file;
    TUsers users;
    users.AddUser(UpperCaseAZ(logonName), TUsers::ToBeFinished);
    ASSERT_TRUE(file.Commit());
  }
  SwitchOn();
  EXPECT_FALSE(CheckUserAtStartup());
  EXPECT_TRUE(UserRejected);
  EXPECT_EQ(std::vector<UINT>{EWX_LOGOFF}, exitRequests);

  // The only user unfinished (a first run cut off after the lockdown went
  // on): nobody is listed, so the lockdown goes off instead of keeping every
  // logon out.
  DeleteFileA(PolicyFileName.c_str());
  {
    TPolicyFile file;
    TUsers users;
    users.AddUser(UpperCaseAZ(logonName), TUsers::ToBeFinished);
    ASSERT_TRUE(file.Commit());
  }
  SwitchOn();
  exitRequests.clear();
  dialogs.boxes.clear();
  EXPECT_FALSE(CheckUserAtStartup());
  EXPECT_TRUE(NoUsersFound);
  EXPECT_FALSE(UserRejected);
  EXPECT_TRUE(exitRequests.empty());
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_EQ(kNoUsers, dialogs.boxes[0].text);
  EXPECT_TRUE(SwitchedOff());
}

TEST_F(TrayStartupTest, ALockdownValueOfTheWrongTypeIsNamedAndTheUserCheckedAsIfOn) {
  // Notes, for each box, how many exit requests came before it.
  struct TOrderedDialogs : TRecordingDialogs {
    std::vector<UINT> *exits = nullptr;
    std::vector<size_t> exitsBefore;
    int MessageBox(HWND owner, const std::string &text, const std::string &caption, UINT flags) override {
      exitsBefore.push_back(exits->size());
      return TRecordingDialogs::MessageBox(owner, text, caption, flags);
    }
  };
  struct {
    const char *value, *key;
    DWORD type;
    std::string data;
  } values[] = {{"UserProfiles", kLogonKey, REG_SZ, "1"},
                {"NetworkPath", kUpdateKey, REG_DWORD, std::string("\x01\0\0\0", 4)}};
  for (auto &v : values) {
    for (bool listed : {true, false}) {
      SCOPED_TRACE(std::string(v.value) + (listed ? ", a listed user" : ", an unlisted user"));
      DeleteFileA(PolicyFileName.c_str());
      MakePolicyFile({"Zed", listed ? logonName.c_str() : "Ann"});
      SwitchOn();
      ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, v.key, v.value, v.type, v.data));
      exitRequests.clear();
      TOrderedDialogs boxes;
      boxes.exits = &exitRequests;
      EXPECT_EQ(listed, CheckUserAtStartup());
      EXPECT_EQ(!listed, UserRejected);
      EXPECT_EQ(listed ? std::vector<UINT>{} : std::vector<UINT>{EWX_LOGOFF}, exitRequests);
      ASSERT_EQ(1u, boxes.boxes.size());
      const std::string &text = boxes.boxes[0].text;
      EXPECT_NE(std::string::npos, text.find(std::string("\"") + v.value + "\"")) << text;
      EXPECT_NE(std::string::npos, text.find(v.key)) << text;
      EXPECT_NE(std::string::npos, text.find("switch Quorvane off and on again")) << text;
      EXPECT_EQ(listed ? 0u : 1u, boxes.exitsBefore[0]) << "the box never holds up the log-off";
      EXPECT_FALSE(PolicyLoaded);
      // Nothing was switched: the value is as it was.
      DWORD type = 0;
      std::string data;
      EXPECT_TRUE(GetRawValue(HKEY_LOCAL_MACHINE, v.key, v.value, type, data));
      EXPECT_EQ(v.type, type);
    }
  }
  // With the file gone the agent switches off, which also repairs the value, and says so.
  DeleteFileA(PolicyFileName.c_str());
  SetRawValue(HKEY_LOCAL_MACHINE, kLogonKey, "UserProfiles", REG_SZ, "1");
  TRecordingDialogs boxes;
  EXPECT_FALSE(CheckUserAtStartup());
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_NE(std::string::npos, boxes.boxes[0].text.find("\"UserProfiles\"")) << boxes.boxes[0].text;
  EXPECT_NE(std::string::npos, boxes.boxes[0].text.find(PolicyFileName)) << boxes.boxes[0].text;
  EXPECT_TRUE(SwitchedOff());
}

// Watches for the notice of this process: its size and layout, and how long it stays.
struct TNoticeSeen {
  std::atomic<bool> seen{false};
  RECT rect{}, band{}, title{}, picture{}, message{};
  LONG style = 0, exStyle = 0;
  DWORD shownMs = 0;
};

std::thread WatchNotice(TNoticeSeen &n) {
  return std::thread([&n] {
    DWORD t0 = GetTickCount();
    HWND w = nullptr;
    while (!(w = WaitForWindow(GetCurrentProcessId(), "Quorvane Security", "#32770", 10))) {
      if (GetTickCount() - t0 > 10000) return;
    }
    DWORD shown = GetTickCount();
    Sleep(300);
    GetWindowRect(w, &n.rect);
    auto child = [w](int id, RECT &r) {
      GetWindowRect(GetDlgItem(w, id), &r);
      MapWindowPoints(HWND_DESKTOP, w, reinterpret_cast<POINT *>(&r), 2);
    };
    child(1004, n.band);
    child(1001, n.title);
    child(1002, n.picture);
    child(1003, n.message);
    n.style = GetWindowLongA(w, GWL_STYLE);
    n.exStyle = GetWindowLongA(w, GWL_EXSTYLE);
    n.seen = true;
    while (IsWindow(w) && IsWindowVisible(w)) Sleep(10);
    n.shownMs = GetTickCount() - shown;
  });
}

TEST_F(TrayStartupTest, AnUnlistedNameSeesTheNoticeForFourSecondsThenIsLoggedOff) {
  {
    TfrmBadUser notice;
    EXPECT_EQ(4000u, notice.Timer1.Interval());
  }
  ASSERT_TRUE(MakePolicyFile({"Zed", "Ann"}));
  SwitchOn();
  // The wait is the product's own in all but the unheard case, so that only
  // what Windows said can end it there.
  struct {
    const char *what;
    TLogOff logOff;
    UINT waitMs;
    bool forced;
  } cases[] = {{"log-off accepted", TLogOff::Ends, LogOffWaitMs, false},
               {"log-off refused by Windows", TLogOff::Refused, LogOffWaitMs, true},
               {"log-off stopped by a program asked after the agent", TLogOff::Stopped, LogOffWaitMs, true},
               {"log-off stopped by a program asked before the agent", TLogOff::Unheard, 0, true}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    logOff = c.logOff;
    LogOffWaitMs = c.waitMs;
    exitRequests.clear();
    TNoticeSeen n;
    std::thread watcher = WatchNotice(n);
    EXPECT_FALSE(CheckUserAtStartup());
    watcher.join();
    EXPECT_TRUE(UserRejected);
    ASSERT_TRUE(n.seen);
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(0, n.rect.left);
    EXPECT_EQ(0, n.rect.top);
    EXPECT_EQ(w, n.rect.right);
    EXPECT_EQ(h, n.rect.bottom);
    EXPECT_TRUE(n.exStyle & WS_EX_TOPMOST);
    EXPECT_FALSE(n.style & (WS_CAPTION | WS_THICKFRAME));
    EXPECT_EQ(-10, n.band.left);
    EXPECT_EQ(w + 100, n.band.right - n.band.left);
    EXPECT_EQ(49, n.band.bottom);
    EXPECT_EQ(h / 3, n.message.top);
    EXPECT_EQ(w / 2 - (n.message.right - n.message.left) / 2, n.message.left);
    EXPECT_EQ(w / 2 - (n.title.right - n.title.left) / 2, n.title.left);
    EXPECT_EQ(n.title.left - 65, n.picture.left);
    EXPECT_EQ(15, n.title.top);
    EXPECT_EQ(9, n.picture.top);
    // The labels fit their texts in bold MS Sans Serif of 13 pixels, the
    // message as wide as the notice was designed with.
    EXPECT_EQ(16, n.title.bottom - n.title.top);
    EXPECT_NEAR(313, n.message.right - n.message.left, 1);
    EXPECT_EQ(16, n.message.bottom - n.message.top);
    EXPECT_EQ(32, n.picture.right - n.picture.left);
    EXPECT_EQ(32, n.picture.bottom - n.picture.top);
    // Never shorter than its four seconds; how much longer depends on the
    // machine's load, so the timer that closes it is checked instead.
    EXPECT_GE(n.shownMs, 3500u);
    std::vector<UINT> expected{EWX_LOGOFF};
    if (c.forced) expected.push_back(EWX_SHUTDOWN | EWX_FORCE);
    EXPECT_EQ(expected, exitRequests);
    EXPECT_EQ(0, GetStartupMode()) << "the lockdown stays on";
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(PolicyLoaded);
  }
}
} // namespace
