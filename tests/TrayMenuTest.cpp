// The tray form and its menu, in this process: the menu's users and commands,
// the name stored for the next logon, the console, the password dialog.
#include "Application.h"
#include "ExitWindows.h"
#include "Main.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "PolicyTestSupport.h"
#include "Startup.h"
#include "Strings.h"
#include "TestSupport.h"
#include "TrayTestSupport.h"
#include "UserSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {
const char kLogonKey[] = "Network\\Logon";

class TrayMenuTest : public ::testing::Test {
protected:
  void SetUp() override {
    app = std::make_unique<TApplication>(GetModuleHandleA(nullptr));
    app->SetTitle("Quorvane");
    InitPolicyNames(TestFolder() + "QVTray.exe", WindowsDirectory());
    DeleteFileA(PolicyFileName.c_str());
    saved = ExitWindowsCall;
    ExitWindowsCall = [this](UINT flags) {
      exitRequests.push_back(flags);
      return TRUE;
    };
  }
  void TearDown() override {
    form.reset();
    ExitWindowsCall = saved;
    UnloadPolicyFile();
    app.reset();
  }
  TForm1 &Start(const std::string &logonName) {
    CurrentUserName = logonName;
    form = std::make_unique<TForm1>();
    app->MainForm = form.get();
    form->Create(app->Handle());
    return *form;
  }
  // The menu as it pops up now: its texts and check marks.
  static void MenuShown(TPopupMenu &menu, std::vector<std::string> &texts, std::vector<bool> &checks) {
    HMENU m = menu.BuildMenu();
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      char text[256] = "";
      if (GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR)
        std::strcpy(text, "-");
      else
        GetMenuStringA(m, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      texts.push_back(text);
      checks.push_back((GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) != 0);
    }
    DestroyMenu(m);
  }
  // Runs this thread's messages until pred holds; true when a quit message came by.
  static bool PumpNotingQuit(const std::function<bool()> &pred, DWORD timeoutMs) {
    bool quit = false;
    DWORD end = GetTickCount() + Patience(timeoutMs);
    while (!pred() && static_cast<LONG>(end - GetTickCount()) > 0) {
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) quit = true;
        DispatchMessageA(&m);
      }
      Sleep(10);
    }
    MSG m;
    return quit || PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  }
  static bool QuitPosted() {
    MSG m;
    return PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
  }
  std::unique_ptr<TApplication> app;
  std::unique_ptr<TForm1> form;
  TRecordingDialogs dialogs;
  TExitWindowsFunc saved;
  std::vector<UINT> exitRequests;
};

TEST_F(TrayMenuTest, TheMenuListsTheUsersLastFirstWithTheLoggedOnOneTickedThenTheCommands) {
  // Enumerated as Ann, bob, Cy&Co (the registry sorts without regard to case).
  ASSERT_TRUE(MakePolicyFile({"Cy&Co", "bob", "Ann"}));
  TNotifyRecorder shell;
  TForm1 &f = Start("BOB");

  std::vector<std::string> texts;
  std::vector<bool> checks;
  MenuShown(f.PopupMenu1, texts, checks);
  EXPECT_EQ((std::vector<std::string>{"Cy&&Co", "bob", "Ann", "-", "Quorvane Settings",
                                      "Log Off User", "Change User Password"}),
            texts);
  EXPECT_EQ((std::vector<bool>{false, true, false, false, false, false, false}), checks);
  ASSERT_EQ(8, f.PopupMenu1.Count());
  EXPECT_EQ("Cy&Co", f.PopupMenu1.Items(0).Caption);
  EXPECT_EQ(f.Close1, &f.PopupMenu1.Items(7));
  EXPECT_FALSE(f.Close1->Visible);

  // The window: captioned for the uninstaller, off screen, hidden until shown.
  EXPECT_EQ("QuorvTray", f.Caption());
  RECT r;
  GetWindowRect(f.Handle, &r);
  EXPECT_EQ(-5000, r.left);
  EXPECT_EQ(108, r.top);
  EXPECT_EQ(154, r.right - r.left);
  EXPECT_EQ(53, r.bottom - r.top);
  EXPECT_FALSE(IsWindowVisible(f.Handle));
  EXPECT_EQ(app->Handle(), GetWindow(f.Handle, GW_OWNER)) << "no taskbar button of its own";

  // The icon is in the tray with its picture and tip; the file is closed again.
  EXPECT_TRUE(f.TrayIcon1.Active());
  EXPECT_EQ("Quorvane", f.TrayIcon1.ToolTip());
  ASSERT_GE(shell.calls.size(), 2u);
  EXPECT_EQ(static_cast<DWORD>(NIM_ADD), shell.calls[0].message);
  EXPECT_EQ("Quorvane", shell.calls[1].Tip());
  EXPECT_NE(nullptr, shell.calls[1].data.hIcon);
  EXPECT_FALSE(PolicyLoaded);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, HiveKeyName));
  EXPECT_TRUE(dialogs.boxes.empty());

  // Destroying the form removes the icon.
  form.reset();
  EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), shell.calls.back().message);
}

TEST_F(TrayMenuTest, ALeftClickOnTheIconPopsTheMenuUpAtTheCursor) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob"}));
  TForm1 &f = Start("ann");
  SetCursorPos(400, 300);
  TMenuSeen seen;
  {
    TMenuWatcher watcher(seen, {VK_ESCAPE});
    SendMessageA(f.TrayIcon1.CallbackWindow(), WM_TRAYICONEVENT, 0, WM_LBUTTONUP);
  }
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(400, seen.rect.left);
  EXPECT_EQ(300, seen.rect.top);
  EXPECT_EQ((std::vector<std::string>{"Bob", "Ann", "-", "Quorvane Settings", "Log Off User",
                                      "Change User Password"}),
            seen.texts);
  EXPECT_EQ((std::vector<bool>{false, true, false, false, false, false}), seen.checked);
  PumpFor(200);
  EXPECT_TRUE(exitRequests.empty());
}

TEST_F(TrayMenuTest, ChoosingAUserStoresItsNameForTheNextLogonAndLogsOff) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Cy&Co"}));
  for (int pick : {0, 1}) { // Cy&Co, then the ticked Ann
    SCOPED_TRACE(pick);
    exitRequests.clear();
    TForm1 &f = Start("Ann");
    SetCursorPos(200, 200);
    TMenuSeen seen;
    std::vector<WORD> keys(static_cast<size_t>(pick) + 1, VK_DOWN);
    keys.push_back(VK_RETURN);
    {
      TMenuWatcher watcher(seen, keys);
      f.TrayIcon1Click();
    }
    bool quit = PumpNotingQuit([&] { return !exitRequests.empty(); }, 3000);
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(GetRawValue(HKEY_LOCAL_MACHINE, kLogonKey, "username", type, data));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(pick == 0 ? "Cy&Co" : "Ann", data) << "the name's bytes, no NUL";
    EXPECT_EQ(std::vector<UINT>{EWX_LOGOFF}, exitRequests);
    EXPECT_TRUE(quit) << "the agent is asked to end";
    form.reset();
  }
}

TEST_F(TrayMenuTest, LogOffAsksWindowsAndEndsTheAgentAndCloseEndsItToo) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TForm1 &f = Start("Ann");
  f.Logoff1Click();
  EXPECT_EQ(std::vector<UINT>{EWX_LOGOFF}, exitRequests);
  EXPECT_TRUE(QuitPosted());
  MSG m;
  PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  // Refused by Windows: nothing is shown, the agent ends all the same.
  ExitWindowsCall = [this](UINT flags) {
    exitRequests.push_back(flags);
    return FALSE;
  };
  form.reset();
  TForm1 &g = Start("Ann");
  g.Logoff1Click();
  EXPECT_TRUE(QuitPosted());
  EXPECT_TRUE(dialogs.boxes.empty());
  PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  g.Close1Click();
  EXPECT_EQ(nullptr, g.Handle);
  EXPECT_TRUE(QuitPosted());
}

TEST_F(TrayMenuTest, QuorvaneSettingsStartsTheConsoleFromTheAgentsOwnFolderOnly) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TForm1 &f = Start("Ann");
  EXPECT_EQ(TestFolder() + "quorv.exe", TForm1::ConsolePath());
  // A stand-in console that notes where it was started from.
  ASSERT_TRUE(CopyFileA((TestFolder() + "TrayHelper.exe").c_str(), (TestFolder() + "Quorv.exe").c_str(), FALSE));
  f.Main1Click();
  std::string marker = TestFolder() + "console-started.txt";
  // Read once the stand-in has written its whole line.
  EXPECT_TRUE(PumpUntil([&] {
    std::string s = ReadFileBytes(marker);
    return !s.empty() && s.back() == '\n';
  }, 15000));
  EXPECT_EQ(0u, UpperCaseAZ(ReadFileBytes(marker)).find(UpperCaseAZ(TestFolder() + "quorv.exe")))
      << ReadFileBytes(marker);
  EXPECT_TRUE(dialogs.boxes.empty());

  // Missing beside the agent: one in the current folder is not taken; the user is told.
  // The stand-in may still be ending: its program file is free once it has.
  ASSERT_TRUE(PumpUntil([] { return DeleteFileA((TestFolder() + "Quorv.exe").c_str()) != FALSE; }, 15000));
  std::string other = WindowsDirectory() + "qvother";
  CreateDirectoryA(other.c_str(), nullptr);
  ASSERT_TRUE(CopyFileA((TestFolder() + "TrayHelper.exe").c_str(), (other + "\\quorv.exe").c_str(), FALSE));
  SetCurrentDirectoryA(other.c_str());
  f.Main1Click();
  SetCurrentDirectoryA(TestFolder().c_str());
  PumpFor(1000);
  EXPECT_FALSE(FileExists(other + "\\console-started.txt"));
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_EQ("Quorvane", dialogs.boxes[0].caption);
  EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find(TestFolder() + "quorv.exe")) << dialogs.boxes[0].text;
  EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find("could not be started"));
  EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONERROR), dialogs.boxes[0].flags);
}

TEST_F(TrayMenuTest, ChangeUserPasswordShowsTheFormAndSaysSoWhenWindowsOpensNoDialog) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TForm1 &f = Start("Ann");
  ShowWindow(f.Handle, SW_SHOWNA); // as the message loop shows it
  f.ChangePassword1Click();
  RECT r;
  GetWindowRect(f.Handle, &r);
  EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 154) / 3, r.left);
  EXPECT_EQ(108, r.top);
  EXPECT_EQ(154, r.right - r.left);
  EXPECT_EQ(53, r.bottom - r.top);
  EXPECT_TRUE(IsWindowVisible(f.Handle));
  // This Wine's mpr.dll has only a stub that shows nothing.
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_EQ("Quorvane", dialogs.boxes[0].caption);
  EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find("did not open its Change Password dialog"));
  EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find("Control Panel"));
  PumpFor(300);
  GetWindowRect(f.Handle, &r);
  EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 154) / 3, r.left) << "the form stays there";
  EXPECT_TRUE(IsWindowVisible(f.Handle));
}
} // namespace
