// The built QVTray.exe, each case a fresh run: what it shows, what it leaves
// in the registry, whether it asks for a log-off and whether its icon appears.
// The programs run under the logon name "Quinn" (or none, in one run of its
// own): Wine gives a started program the name of the host process's $USER,
// whatever its environment block says, so the test's runner sets it. A helper
// program's window records the end-of-session messages. This program creates
// no window of its own, so a log-off that goes through does not end it (one
// that is refused and then forced does: tray-refused-logoff-test.sh).
#include "TrayE2EFixture.h"
#include "UserSettings.h"

namespace {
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
  // Lets an unlisted user's log-off go ahead, which ends the agent and the
  // listener only: a refused one would be forced, ending this program too.
  StartListener(listener, 1);

  TProcess p;
  ASSERT_TRUE(p.Start("\"" + tray + "\"", TestFolder()));
  TRunSeen seen;
  DWORD t0 = GetTickCount(), noticeFrom = 0;
  while (GetTickCount() - t0 < Patience(30000)) {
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

} // namespace
