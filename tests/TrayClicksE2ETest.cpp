// The built QVTray.exe driven through its real tray icon: clicks sent as mouse
// input onto the icon where the notification area shows it, keys as keyboard
// input, the menu seen as the agent's window.
#include "TrayE2EFixture.h"

#include <gtest/gtest.h>

namespace {
// The agent as it runs in one desktop: its form, its process and thread, its
// icon's place.
struct TRunningAgent {
  HWND form = nullptr;
  DWORD pid = 0, thread = 0;
  POINT icon{};
};

// Waits (in the calling thread's desktop) for the agent's form and its icon.
::testing::AssertionResult AgentShown(TRunningAgent &a) {
  a.form = WaitForWindow(0, "QuorvTray", "#32770", 30000);
  if (!a.form) return ::testing::AssertionFailure() << "no tray form";
  a.thread = GetWindowThreadProcessId(a.form, &a.pid);
  if (!TrayE2E::WaitFor([&] { return OnlyTrayIcon(a.icon); }, 30000))
    return ::testing::AssertionFailure() << "no icon in the notification area";
  return ::testing::AssertionSuccess();
}

// The agent's popup menu, once it is up and tracked.
HWND MenuUp(const TRunningAgent &a) {
  HWND menu = nullptr;
  TrayE2E::WaitFor(
      [&] {
        auto found = FindWindows(a.pid, "", "#32768");
        menu = found.empty() ? nullptr : found.front();
        return menu && InMenuMode(a.thread);
      },
      15000);
  return menu && InMenuMode(a.thread) ? menu : nullptr;
}

// What the agent's thread holds now, for a step that failed.
std::string AgentState(const TRunningAgent &a) {
  GUITHREADINFO gi{};
  gi.cbSize = sizeof gi;
  GetGUIThreadInfo(a.thread, &gi);
  char cls[64] = "";
  GetClassNameA(GetForegroundWindow(), cls, sizeof cls);
  return Format("menu windows %zu (visible %zu), menu mode %d, foreground %s, capture %p",
                FindWindows(a.pid, "", "#32768", false).size(), FindWindows(a.pid, "", "#32768").size(),
                InMenuMode(a.thread), cls, static_cast<void *>(gi.hwndCapture));
}

bool MenuGone(const TRunningAgent &a, HWND menu) {
  return TrayE2E::WaitFor([&] { return !IsWindowVisible(menu) && !InMenuMode(a.thread); }, 15000);
}

enum TClose { closeEsc, closeElsewhere };

struct TStep {
  bool right; // the button that opens the menu
  TClose close;
};

// Every pair of a way of closing the menu and the button of the next click,
// after a menu opened with either button: the first click of each step is the
// one after the step before.
const TStep kSteps[] = {
    {false, closeEsc},       {false, closeEsc},       {true, closeEsc},  {true, closeEsc},
    {false, closeElsewhere}, {false, closeElsewhere}, {true, closeElsewhere}, {true, closeElsewhere},
    {false, closeEsc},       {true, closeEsc},
};

// A point on the screen outside the menu and the notification area: the one
// opposite the menu's centre, through the screen's centre.
POINT Elsewhere(const RECT &menu) {
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  return {cx - (menu.left + menu.right) / 2, cy - (menu.top + menu.bottom) / 2};
}

struct TStepSeen {
  bool opened = false, closed = false, away = true;
  std::string state; // the agent's, when the step failed
};

// Each step in turn on the running agent; a step whose menu did not open
// stops the walk (the agent is then in no known state).
std::vector<TStepSeen> WalkSteps(const TRunningAgent &a) {
  std::vector<TStepSeen> seen;
  for (const TStep &s : kSteps) {
    seen.emplace_back();
    TStepSeen &now = seen.back();
    ClickAt(a.icon.x, a.icon.y, s.right);
    HWND menu = MenuUp(a);
    if (!menu) {
      now.state = AgentState(a);
      break;
    }
    now.opened = true;
    RECT r{};
    GetWindowRect(menu, &r);
    if (s.close == closeEsc) {
      PressKey(VK_ESCAPE);
    } else {
      POINT p = Elsewhere(r);
      HWND tray = WindowFromPoint(a.icon);
      RECT t{};
      GetWindowRect(GetAncestor(tray, GA_ROOT), &t);
      now.away = !PtInRect(&r, p) && !PtInRect(&t, p);
      ClickAt(p.x, p.y, false);
    }
    now.closed = MenuGone(a, menu);
    if (!now.closed) {
      now.state = AgentState(a);
      break;
    }
  }
  return seen;
}

void ExpectEveryStep(const std::vector<TStepSeen> &seen) {
  ASSERT_FALSE(seen.empty());
  for (size_t i = 0; i < seen.size(); ++i) {
    const TStep &s = kSteps[i];
    SCOPED_TRACE(::testing::Message() << "step " << i + 1 << ": " << (s.right ? "right" : "left")
                                      << " click, then " << (s.close == closeEsc ? "Esc" : "a click elsewhere"));
    EXPECT_TRUE(seen[i].opened) << (i ? "the click after the menu before was closed opened nothing"
                                      : "the first click opened nothing")
                            << "; " << seen[i].state;
    if (!seen[i].opened) continue;
    EXPECT_TRUE(seen[i].away) << "the click elsewhere fell on the menu or the notification area";
    EXPECT_TRUE(seen[i].closed) << seen[i].state;
  }
  EXPECT_EQ(std::size(kSteps), seen.size());
}

// With a taskbar (a virtual desktop) and without one (the standalone tray of
// the bare display), a menu closed with Esc or by a click elsewhere leaves the
// icon's next click, with either button, opening the menu again. Each setting
// runs in a process of its own: once a thread of a process has used a virtual
// desktop that has gone, moving the pointer from that process ends it with an
// X error.
class TrayClicksE2E : public TrayE2E, public ::testing::WithParamInterface<bool> {};

TEST_P(TrayClicksE2E, AfterEscOrAClickElsewhereTheNextClickOnTheIconOpensTheMenuAgain) {
  bool desktop = GetParam();
  MakeLockedDown({"Ann", "Quinn"});
  ASSERT_EQ(kLogonName, logonName);
  TProcess p;
  std::vector<TStepSeen> seen;
  bool formClosed = false;
  auto walk = [&] {
    TRunningAgent a;
    ASSERT_TRUE(AgentShown(a));
    seen = WalkSteps(a);
    PostMessageA(a.form, WM_CLOSE, 0, 0);
    formClosed = WaitFor([&] { return !IsWindow(a.form); }, 15000);
  };
  if (desktop) {
    ASSERT_TRUE(StartOnNewDesktop(p, "qvclicks", 640, 480, "\"" + tray + "\"", TestFolder(), 20000));
    ASSERT_TRUE(RunOnDesktop("qvclicks", walk));
  } else {
    ASSERT_TRUE(p.Start("\"" + tray + "\"", TestFolder()));
    walk();
  }
  ExpectEveryStep(seen);
  EXPECT_TRUE(formClosed);
  EXPECT_TRUE(p.WaitExit(15000));
}

INSTANTIATE_TEST_SUITE_P(Settings, TrayClicksE2E, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) {
                           return std::string(i.param ? "VirtualDesktop" : "BareDisplay");
                         });

TEST_F(TrayE2E, ClicksOnTheRealIconOpenTheMenuAndItsCommandsWork) {
  MakeLockedDown({"Ann", "Quinn"});
  ASSERT_EQ(kLogonName, logonName);
  TProcess p;
  ASSERT_TRUE(StartOnNewDesktop(p, "qvtray", 640, 480, "\"" + tray + "\"", TestFolder(), 20000));
  struct {
    bool shown = false, rightMenu = false, leftMenu = false, closed = false;
    POINT icon{};
    RECT menu{}, formRect{};
    std::string box, state;
  } seen;
  ASSERT_TRUE(RunOnDesktop("qvtray", [&] {
    TRunningAgent a;
    if (!AgentShown(a)) return;
    seen.shown = true;
    seen.icon = a.icon;
    ClickAt(a.icon.x, a.icon.y, true);
    if (HWND m = MenuUp(a)) {
      seen.rightMenu = true;
      GetWindowRect(m, &seen.menu);
      PressKey(VK_ESCAPE);
      MenuGone(a, m);
    } else {
      seen.state = AgentState(a);
    }
    ClickAt(a.icon.x, a.icon.y, false);
    if (HWND left = MenuUp(a)) {
      seen.leftMenu = true;
      // The cursor opened the menu over itself and would pick whatever item
      // lies under it; out of the way, the last item ("Change User Password")
      // is chosen by keys posted to the menu itself.
      SetCursorPos(0, 0);
      PostMessageA(left, WM_KEYDOWN, VK_END, 0);
      PostMessageA(left, WM_KEYDOWN, VK_RETURN, 0);
    }
    if (HWND box = WaitForWindow(a.pid, "Quorvane", "#32770", 20000)) {
      seen.box = ChildText(box, 65535);
      GetWindowRect(a.form, &seen.formRect);
      PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    }
    PostMessageA(a.form, WM_CLOSE, 0, 0);
    seen.closed = WaitFor([&] { return !IsWindow(a.form); }, 10000);
  }));
  ASSERT_TRUE(seen.shown);
  EXPECT_TRUE(seen.rightMenu) << seen.state;
  // The menu stands at the cursor, pushed up and left by the screen's corner.
  EXPECT_LE(seen.menu.left, seen.icon.x);
  EXPECT_GE(seen.menu.right, seen.icon.x);
  EXPECT_LE(seen.menu.top, seen.icon.y);
  EXPECT_GE(seen.menu.bottom, seen.icon.y);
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
