// The console's main window in this process: start-up, switch display,
// failed start, close and end of session.
#include "Application.h"
#include "HVRegistry.h"
#include "Main.h"
#include "MainWindowFixture.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "PolicyTestSupport.h"
#include "resource.h"
#include "TestSupport.h"
#include "UserSettings.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>

namespace {
// Counts how often the close handler runs.
class TCountingMain : public TfrmMain {
public:
  // Incremented once per OnClose call; the close and end-of-session tests expect exactly 1, so the
  // close handler must not run a second time when more than one closing message arrives.
  int closes = 0;

protected:
  // Counts first, then calls the base handler so the real close still happens; the tests then
  // check its effects, such as PolicyLoaded going false and the probe value reaching the file.
  void OnClose() override {
    ++closes;
    TfrmMain::OnClose();
  }
};

class ConsoleTest : public TMainWindowFixture<TCountingMain> {
protected:
  // Sets the two registry values the lockdown switch reads; a null networkPath leaves NetworkPath
  // as it was.
  static void SetLockdown(int userProfiles, const char *networkPath) {
    // The DWORD is passed as the int's own 4 bytes, so this relies on int being 4 bytes.
    SetRawValue(HKEY_LOCAL_MACHINE, "Network\\Logon", "UserProfiles", REG_DWORD,
                std::string(reinterpret_cast<const char *>(&userProfiles), 4));
    if (networkPath)
      SetRawValue(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\control\\Update", "NetworkPath",
                  REG_SZ, networkPath);
  }
  // Writes into the loaded hive; ProbeInFile later reads it back from the policy file, which shows
  // whether the hive was saved.
  static void WriteProbe(const std::string &v) {
    SetRawValue(HKEY_LOCAL_MACHINE, HiveKeyName + "\\Config", "Probe", REG_SZ, v);
  }

  // The messages now waiting, but no timer's: what the window does before
  // its timer fires.
  static void PumpAllButTimers() {
    MSG msg;
    // Two ranges, 0 to WM_TIMER-1 and WM_TIMER+1 upward, leave WM_TIMER in the queue; the loop
    // ends once neither range has a message.
    while (PeekMessageA(&msg, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
           PeekMessageA(&msg, nullptr, WM_TIMER + 1, 0xFFFFFFFF, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // From now on counts the timer's ticks in the returned counter.
  int &CountTicks(TTimer &timer) {
    // The current handler is copied by value into the wrapper, so each tick still reaches it after
    // the swap; calling this twice on one timer adds a second wrapper, and each tick then adds 2.
    std::function<void()> onTimer = timer.OnTimer;
    timer.OnTimer = [this, onTimer] {
      ++ticks_;
      onTimer();
    };
    // A reference to the fixture's member, valid only while the fixture lives.
    return ticks_;
  }

  // Tests read boxes, with each box's caption and text, to see which message boxes the console
  // raised.
  TRecordingDialogs dialogs;

private:
  int ticks_ = 0;
};

TEST_F(ConsoleTest, StartUpListsTheUsersSelectsTheFirstAndShowsTheUserPage) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob", "Cy"}));
  TfrmMain &f = Start();
  EXPECT_TRUE(IsWindowVisible(f.Handle));
  EXPECT_EQ("Quorvane", f.Caption());
  ASSERT_EQ(3, f.lvUsers.Count());
  EXPECT_EQ("Ann", f.lvUsers.ItemCaption(0));
  EXPECT_EQ(0, f.lvUsers.Selected());
  ASSERT_NE(nullptr, CurrentUser);
  EXPECT_EQ("Ann", CurrentUser->Name);
  EXPECT_EQ("Ann", f.lblSelection.Caption());
  EXPECT_EQ(TfrmMain::TabSheet1, f.PageControl1.ActivePage());
  EXPECT_TRUE(PolicyLoaded);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(TestFolder() + "quorv.hlp", app->HelpFile);

  // Tabs: five shown, the Control Panel page exists without one.
  ASSERT_EQ(6, f.PageControl1.PageCount());
  // The tab control itself holds 5 items although there are 6 pages, because TabSheet6 has no tab.
  EXPECT_EQ(5, TabCtrl_GetItemCount(f.PageControl1.Handle));
  EXPECT_EQ("Control Panel", f.PageControl1.PageCaption(TfrmMain::TabSheet6));
  EXPECT_FALSE(f.PageControl1.TabVisible(TfrmMain::TabSheet6));

  // A click on the second user selects it.
  f.lvUsers.SetSelected(1);
  EXPECT_EQ("Bob", CurrentUser->Name);
  EXPECT_EQ("Bob", f.lblSelection.Caption());

  // The timer stops after its one tick; the console stays.
  const int &ticks = CountTicks(f.Timer1);
  // The timer disabling itself is the sign that its single tick has run; 60000 ms is the upper
  // bound.
  EXPECT_TRUE(PumpUntil([&] { return !f.Timer1.Enabled(); }, 60000));
  EXPECT_EQ(1, ticks);
  EXPECT_FALSE(f.Closed());
}

TEST_F(ConsoleTest, TheSwitchShowsTheLockdownState) {
  // on is true only with UserProfiles 1 and a NetworkPath naming a file called Quorv.pol, in any
  // folder and any case: "d:\\other\\QUORV.POL" counts, while UserProfiles 0, another file name or
  // an empty path do not.
  struct {
    int userProfiles;
    const char *networkPath;
    bool on;
  } cases[] = {{1, "C:\\WINDOWS\\Quorv.pol", true},
               {1, "d:\\other\\QUORV.POL", true},
               {0, "C:\\WINDOWS\\Quorv.pol", false},
               {1, "C:\\WINDOWS\\Other.pol", false},
               {1, "", false}};
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  for (auto &c : cases) {
    SCOPED_TRACE(c.networkPath);
    SetLockdown(c.userProfiles, c.networkPath);
    TfrmMain &f = Start();
    EXPECT_EQ(c.on ? "Windows 95 will start up with Quorvane restrictions"
                   : "Windows 95 will NOT start up with Quorvane restrictions",
              f.lblOnOff.Caption());
    EXPECT_EQ(c.on ? TBevel::bsRaised : TBevel::bsLowered, f.bevelOnOff.Style());
    EXPECT_NE(nullptr, f.imgOnOff.Icon());
    // Closing and resetting lets the next Start build a new window that reads the next case's
    // registry values.
    f.Close();
    form.reset();
  }
}

TEST_F(ConsoleTest, ChangesReachTheFileWhenTheWindowCloses) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TCountingMain &f = Start();
  WriteProbe("from the console");
  // Sends the menu command directly, so the close goes through the same handler as Exit on the
  // menu.
  SendMessageA(f.Handle, WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0);
  EXPECT_TRUE(f.Closed());
  EXPECT_EQ(1, f.closes);
  EXPECT_FALSE(PolicyLoaded);
  EXPECT_EQ(nullptr, Users);
  EXPECT_EQ("from the console", ProbeInFile());
}

TEST_F(ConsoleTest, EndOfSessionToBothWindowsClosesOnceAndWritesTheFile) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TCountingMain &f = Start();
  WriteProbe("ending");
  HWND main = f.Handle;
  // WM_QUERYENDSESSION only asks; the window is closed by the later WM_ENDSESSION with wParam 1,
  // sent first to the application window and then to the main window, and closes must still be 1.
  SendMessageA(app->Handle(), WM_QUERYENDSESSION, 0, 0);
  EXPECT_FALSE(f.Closed()); // asking changes nothing
  SendMessageA(app->Handle(), WM_ENDSESSION, 1, 0);
  SendMessageA(main, WM_ENDSESSION, 1, 0);
  EXPECT_EQ(1, f.closes);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ("ending", ProbeInFile());
}

TEST_F(ConsoleTest, ADamagedFileIsReportedLeftAloneAndTheConsoleCloses) {
  // The length 14 is given explicitly so that all of the string's bytes become the file's content.
  const std::string garbage("not a hive \x01\x02\x03", 14);
  WriteFileBytes(PolicyFileName, garbage);
  TCountingMain &f = Start();
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_EQ("Quorvane", dialogs.boxes[0].caption);
  EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find("could not be opened"));
  EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find(PolicyFileName));
  EXPECT_TRUE(QuitRequested);
  // The window is disabled at once, while its closing waits for the message loop.
  EXPECT_FALSE(IsWindowEnabled(f.Handle)); // nothing can be changed before it closes
  EXPECT_EQ(0, f.lvUsers.Count());
  EXPECT_TRUE(PumpUntil([&] { return f.Closed(); }, 3000));
  // The damaged file must stay byte for byte as it was, and no hive key may be left loaded.
  EXPECT_EQ(garbage, ReadFileBytes(PolicyFileName));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, HiveKeyName));
}

TEST_F(ConsoleTest, AFailedPasswordStepClosesTheConsoleAfterTheTimer) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  std::string bytes = ReadFileBytes(PolicyFileName);
  // The hook given to Start makes the password check fail, so start-up takes the failure path.
  Start([](TCountingMain &f) { f.CheckConsolePassword = [] { return false; }; });
  EXPECT_TRUE(QuitRequested);
  EXPECT_EQ(0, form->lvUsers.Count());
  // It stays until its timer fires, whatever else comes in meanwhile.
  EXPECT_TRUE(form->Timer1.Enabled());
  // The console closes only on this 750 ms timer.
  EXPECT_EQ(750u, form->Timer1.Interval());
  // Every queued message except WM_TIMER is handled, and the window must still be open.
  PumpAllButTimers();
  EXPECT_FALSE(form->Closed());
  const int &ticks = CountTicks(form->Timer1);
  EXPECT_TRUE(PumpUntil([&] { return form->Closed(); }, 60000));
  EXPECT_EQ(1, ticks);
  // The file keeps the bytes read before the start, so nothing was saved on this failed start.
  EXPECT_EQ(bytes, ReadFileBytes(PolicyFileName)); // closed without saving
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, HiveKeyName));
  EXPECT_TRUE(dialogs.boxes.empty());
}

// No policy file is made beforehand, so the list starts empty, CurrentUser is null and no quit is
// requested.
TEST_F(ConsoleTest, AnEmptyListWithoutFirstRunSetUpStartsWithNoSelection) {
  TfrmMain &f = Start();
  EXPECT_FALSE(QuitRequested);
  EXPECT_EQ(0, f.lvUsers.Count());
  EXPECT_EQ(nullptr, CurrentUser);
  EXPECT_TRUE(IgnoreChanges());
  f.Close();
  EXPECT_TRUE(FileExists(PolicyFileName)); // the first run creates the file
}
} // namespace
