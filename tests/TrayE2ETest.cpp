// The built QVTray.exe, each case a fresh run: what it shows, what it leaves
// in the registry, whether it asks for a log-off and whether its icon appears.
// The programs run under the logon name "Quinn" (or none, in one run of its
// own): Wine gives a started program the name of the host process's $USER,
// whatever its environment block says, so the test's runner sets it. A helper
// program's window records the end-of-session messages. This program creates
// no window of its own, so a log-off that goes through does not end it.
#include "Lockdown.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "PolicyTestSupport.h"
#include "ProcessSupport.h"
#include "Strings.h"
#include "TestSupport.h"
#include "TraySupport.h"
#include "UserSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {
const char kLogonKey[] = "Network\\Logon";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kLogonName[] = "Quinn";

class TrayE2E : public ::testing::Test {
protected:
  void SetUp() override {
    // The policy file is written under a key of this program's own.
    InitPolicyNames(TestFolder() + "QvTrayE2E.exe", WindowsDirectory());
    DeleteFileA(PolicyFileName.c_str());
    tray = TestFolder() + "QVTray.exe";
    helper = TestFolder() + "TrayHelper.exe";
    marker = TestFolder() + "endsession.txt";
    ASSERT_TRUE(FileExists(tray));
    ASSERT_TRUE(FileExists(helper));
    logonName = LogonName();
  }
  static std::string LogonName() {
    char buf[256] = "";
    DWORD size = 255;
    return GetUserNameA(buf, &size) ? buf : "";
  }
  // The users in the policy file, the lockdown on, "Ann" offered at the next logon.
  static void MakeLockedDown(const std::vector<std::string> &names) {
    ASSERT_TRUE(MakePolicyFile(names));
    TPolicyFile file;
    TurnOn();
    ASSERT_TRUE(file.Commit());
    SetRawValue(HKEY_LOCAL_MACHINE, kLogonKey, "username", REG_SZ, "Ann");
  }
  // A window that answers the end of the session with answer and notes it.
  void StartListener(TProcess &p, int answer, const std::string &desktop = std::string()) {
    DeleteFileA(marker.c_str());
    ASSERT_TRUE(StartOn(p, Format("\"%s\" listen %d \"%s\"", helper.c_str(), answer, marker.c_str()),
                        TestFolder(), desktop));
    ASSERT_TRUE(WaitFor([&] { return !ReadLines(marker).empty(); }, 15000));
  }
  // ExitWindowsEx returns at once; the messages follow, so this waits for them.
  bool LogOffRequested(DWORD waitMs) const {
    auto requested = [this] {
      auto lines = ReadLines(marker);
      return std::any_of(lines.begin(), lines.end(),
                         [](const std::string &l) { return l.rfind("QUERYENDSESSION", 0) == 0; });
    };
    return WaitFor(requested, waitMs);
  }
  static bool WaitFor(const std::function<bool()> &pred, DWORD ms) {
    DWORD end = GetTickCount() + ms;
    while (!pred()) {
      if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
      Sleep(20);
    }
    return true;
  }
  std::string tray, helper, marker, logonName;
};

struct TRunCase {
  const char *name;
  bool lockdownOn, file;
  std::vector<std::string> users;
  bool noName; // runs without a logon name; otherwise as kLogonName
  // What should happen:
  bool switchedOff;
  const char *box; // the message box's text, or nullptr
  bool notice, logoff, icon;
};

// What one run showed.
struct TRunSeen {
  bool exited = false, notice = false, form = false;
  RECT noticeRect{};
  DWORD noticeMs = 0;
  std::string box;
  int icons = 0;
};

void PrintTo(const TRunCase &c, std::ostream *os) { *os << c.name; }

class TrayE2ETable : public TrayE2E, public ::testing::WithParamInterface<TRunCase> {};

TEST_P(TrayE2ETable, ARunOfTheAgent) {
  const TRunCase &c = GetParam();
  if (c.noName && !logonName.empty()) GTEST_SKIP() << "runs on its own, with USER empty";
  ASSERT_EQ(c.noName ? "" : kLogonName, logonName) << "USER is set by the test's runner";
  MakeLockedDown(c.users);
  if (!c.file) DeleteFileA(PolicyFileName.c_str());
  if (!c.lockdownOn) TurnOff();
  SetRawValue(HKEY_LOCAL_MACHINE, kLogonKey, "username", REG_SZ, "Ann");
  TProcess listener;
  StartListener(listener, 0); // refuses: this prefix keeps running

  TProcess p;
  ASSERT_TRUE(p.Start("\"" + tray + "\"", TestFolder()));
  TRunSeen seen;
  DWORD t0 = GetTickCount(), noticeFrom = 0;
  while (GetTickCount() - t0 < 30000) {
    seen.icons = std::max(seen.icons, StandaloneTrayIcons());
    auto notice = FindWindows(p.pi.dwProcessId, "Quorvane Security", "#32770");
    if (!notice.empty() && !noticeFrom) {
      noticeFrom = GetTickCount();
      seen.notice = true;
      GetWindowRect(notice[0], &seen.noticeRect);
    }
    if (notice.empty() && noticeFrom && !seen.noticeMs) seen.noticeMs = GetTickCount() - noticeFrom;
    for (HWND box : FindWindows(p.pi.dwProcessId, "Quorvane", "#32770")) {
      seen.box = ChildText(box, 65535);
      PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    }
    auto form = FindWindows(p.pi.dwProcessId, "QuorvTray", "#32770");
    if (!form.empty() && seen.icons > 0) {
      seen.form = true;
      PostMessageA(form[0], WM_CLOSE, 0, 0);
    }
    if (p.WaitExit(20)) {
      seen.exited = true;
      break;
    }
  }
  DWORD code = 99;
  ASSERT_TRUE(p.WaitExit(5000, &code)) << "the agent did not end";
  EXPECT_EQ(0u, code);

  EXPECT_EQ(c.switchedOff, GetStartupMode() != 0);
  DWORD type;
  std::string data;
  EXPECT_EQ(c.switchedOff, !GetRawValue(HKEY_LOCAL_MACHINE, kRunKey, "QVTray", type, data));
  EXPECT_EQ(c.switchedOff, !GetRawValue(HKEY_LOCAL_MACHINE, kLogonKey, "username", type, data));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "QVTray")) << "the agent's hive key is gone";
  if (c.file) {
    EXPECT_EQ(c.users.size(), UsersInFile().size()) << "the file keeps its users";
  } else {
    EXPECT_FALSE(FileExists(PolicyFileName)) << "no file is made";
  }
  EXPECT_EQ(c.box ? c.box : "", seen.box);
  EXPECT_EQ(c.notice, seen.notice);
  if (c.notice) {
    EXPECT_EQ(0, seen.noticeRect.left);
    EXPECT_EQ(0, seen.noticeRect.top);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), seen.noticeRect.right);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), seen.noticeRect.bottom);
    EXPECT_GE(seen.noticeMs, 3500u);
  }
  EXPECT_EQ(c.logoff, LogOffRequested(c.logoff ? 10000 : 2000));
  EXPECT_EQ(c.icon, seen.icons > 0);
  EXPECT_EQ(c.icon, seen.form);
  EXPECT_TRUE(WaitFor([] { return StandaloneTrayIcons() == 0; }, 5000)) << "no icon is left behind";
}

const char kNoUsers[] = "No users were found in your Quorvane configuration file.  Quorvane will "
                        "be turned off.  Please Shutdown and Restart your computer";

INSTANTIATE_TEST_SUITE_P(
    Runs, TrayE2ETable,
    ::testing::Values(
        TRunCase{"LockdownOff", false, true, {"Quinn"}, false, true, nullptr, false, false, false},
        TRunCase{"FileMissing", true, false, {"Quinn"}, false, true, nullptr, false, false, false},
        TRunCase{"EmptyUserList", true, true, {}, false, true, kNoUsers, false, false, false},
        TRunCase{"ListedNameInOtherCase", true, true, {"Ann", "qUINN"}, false, false, nullptr, false, false, true},
        TRunCase{"UnlistedName", true, true, {"Ann", "Quinnie"}, false, false, nullptr, true, true, false},
        TRunCase{"EmptyName", true, true, {"Ann", "Quinn"}, true, false, nullptr, true, true, false}),
    [](const ::testing::TestParamInfo<TRunCase> &i) { return std::string(i.param.name); });

TEST_F(TrayE2E, AnUnlistedUserIsReallyLoggedOffAfterTheNotice) {
  MakeLockedDown({"Ann"});
  TProcess listener;
  StartListener(listener, 1); // lets the log-off go ahead
  TProcess p;
  DWORD t0 = GetTickCount();
  ASSERT_EQ(kLogonName, logonName);
  ASSERT_TRUE(p.Start("\"" + tray + "\"", TestFolder()));
  EXPECT_TRUE(p.WaitExit(30000));
  EXPECT_TRUE(listener.WaitExit(10000)) << "the session's end took the listener with it";
  auto lines = ReadLines(marker);
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(0u, lines[1].find("QUERYENDSESSION"));
  EXPECT_EQ(0u, lines[2].find("ENDSESSION 1"));
  DWORD at = static_cast<DWORD>(std::stoul(lines[1].substr(lines[1].rfind(' ') + 1)));
  EXPECT_GE(at - t0, 3900u) << "the notice comes first, for four seconds";
  EXPECT_EQ(0, GetStartupMode());
}

// Geometry of a window's child, relative to the window.
RECT ChildRect(HWND w, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(w, id), &r);
  MapWindowPoints(HWND_DESKTOP, w, reinterpret_cast<POINT *>(&r), 2);
  return r;
}

TEST_F(TrayE2E, TheNoticeCoversASmallScreen) {
  MakeLockedDown({"Ann"});
  TProcess p;
  ASSERT_EQ(kLogonName, logonName);
  ASSERT_TRUE(StartOnNewDesktop(p, "qvsmall", 640, 480, "\"" + tray + "\"", TestFolder(), 20000));
  RECT rect{}, band{}, message{};
  bool found = false;
  ASSERT_TRUE(RunOnDesktop("qvsmall", [&] {
    HWND w = WaitForWindow(0, "Quorvane Security", "#32770", 20000);
    if (!w) return;
    found = true;
    EXPECT_EQ(640, GetSystemMetrics(SM_CXSCREEN));
    GetWindowRect(w, &rect);
    band = ChildRect(w, 1004);
    message = ChildRect(w, 1003);
  }));
  ASSERT_TRUE(found);
  EXPECT_EQ(0, rect.left);
  EXPECT_EQ(0, rect.top);
  EXPECT_EQ(640, rect.right);
  EXPECT_EQ(480, rect.bottom);
  EXPECT_EQ(-10, band.left);
  EXPECT_EQ(740, band.right - band.left);
  EXPECT_EQ(160, message.top);
  EXPECT_EQ(320 - (message.right - message.left) / 2, message.left);
}

TEST_F(TrayE2E, ClicksOnTheRealIconOpenTheMenuAndItsCommandsWork) {
  MakeLockedDown({"Ann", "Quinn"});
  ASSERT_EQ(kLogonName, logonName);
  TProcess p;
  ASSERT_TRUE(StartOnNewDesktop(p, "qvtray", 640, 480, "\"" + tray + "\"", TestFolder(), 20000));
  struct {
    bool form = false, rightMenu = false, leftMenu = false, closed = false;
    int x = 0, y = 0;
    RECT menu{}, formRect{};
    std::string box;
  } seen;
  ASSERT_TRUE(RunOnDesktop("qvtray", [&] {
    HWND form = WaitForWindow(0, "QuorvTray", "#32770", 20000);
    HWND bar = WaitForWindow(0, "", "Shell_TrayWnd", 20000);
    if (!form || !bar) return;
    seen.form = true;
    DWORD pid = 0;
    GetWindowThreadProcessId(form, &pid);
    RECT b;
    GetWindowRect(bar, &b);
    int x = b.right - 11, y = (b.top + b.bottom) / 2; // the only icon, at the right end
    seen.x = x;
    seen.y = y;
    Sleep(500);
    auto menuOpen = [&](DWORD ms) { return WaitForWindow(pid, "", "#32768", ms); };
    // The desktop may still be taking the icon in: a few tries.
    HWND m = nullptr;
    for (int i = 0; i < 3 && !m; ++i) {
      ClickAt(x, y, true);
      m = menuOpen(10000);
    }
    if (m) {
      seen.rightMenu = true;
      GetWindowRect(m, &seen.menu);
      PressKey(VK_ESCAPE);
      // A click while the agent is still in its menu's loop would only close
      // the menu: the click waits until the menu is gone, however slowly.
      WaitFor([&] { return !IsWindowVisible(m); }, 20000);
    }
    Sleep(700); // not a double click
    ClickAt(x, y, false);
    // One click, so the menu is waited for as long as the other windows are.
    if (HWND left = menuOpen(20000)) {
      seen.leftMenu = true;
      // The cursor opened the menu over itself and would pick whatever item
      // lies under it; out of the way, the last item ("Change User Password")
      // is chosen by keys posted to the menu itself.
      SetCursorPos(0, 0);
      Sleep(200);
      PostMessageA(left, WM_KEYDOWN, VK_END, 0);
      PostMessageA(left, WM_KEYDOWN, VK_RETURN, 0);
    }
    if (HWND box = WaitForWindow(pid, "Quorvane", "#32770", 20000)) {
      seen.box = ChildText(box, 65535);
      GetWindowRect(form, &seen.formRect);
      PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    }
    PostMessageA(form, WM_CLOSE, 0, 0);
    seen.closed = WaitFor([&] { return !IsWindow(form); }, 10000);
  }));
  ASSERT_TRUE(seen.form);
  EXPECT_TRUE(seen.rightMenu);
  // The menu stands at the cursor, pushed up and left by the screen's corner.
  EXPECT_LE(seen.menu.left, seen.x);
  EXPECT_GE(seen.menu.right, seen.x);
  EXPECT_LE(seen.menu.top, seen.y);
  EXPECT_GE(seen.menu.bottom, seen.y);
  EXPECT_LE(seen.menu.right, 640);
  EXPECT_LE(seen.menu.bottom, 480);
  EXPECT_TRUE(seen.leftMenu);
  EXPECT_NE(std::string::npos, seen.box.find("Change Password")) << seen.box;
  EXPECT_EQ(162, seen.formRect.left);
  EXPECT_EQ(108, seen.formRect.top);
  EXPECT_EQ(154, seen.formRect.right - seen.formRect.left);
  EXPECT_EQ(53, seen.formRect.bottom - seen.formRect.top);
  EXPECT_TRUE(seen.closed);
  EXPECT_EQ(0, GetStartupMode());
}
} // namespace
