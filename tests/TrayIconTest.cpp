// The tray icon component and the popup menu, in this process, against the
// real notification area of the test's Wine desktop.
#include "Application.h"
#include "PopupMenu.h"
#include "TestSupport.h"
#include "TrayIcon.h"
#include "TrayTestSupport.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Each test gets a fresh application; the tests read shell.calls as the list of notify-icon calls,
// each with its message, its data, its result and its tip.
class TrayIconTest : public ::testing::Test {
protected:
  void SetUp() override { app = std::make_unique<TApplication>(GetModuleHandleA(nullptr)); }
  // The icon is reset before the application, so an icon that is still active sends its delete
  // call while the application it was made under still exists.
  void TearDown() override {
    icon.reset();
    app.reset();
  }
  // Any earlier icon is replaced, and the fixture keeps ownership so that a test can destroy the
  // icon itself with icon.reset().
  TTrayIcon &Make() {
    icon = std::make_unique<TTrayIcon>();
    return *icon;
  }
  std::unique_ptr<TApplication> app;
  TNotifyRecorder shell;
  std::unique_ptr<TTrayIcon> icon;
};

TEST_F(TrayIconTest, TheTrayFormsSequenceAddsEmptyThenShowsPictureAndTipAndReappliesTheTip) {
  TTrayIcon &t = Make();
  EXPECT_FALSE(t.Active());
  EXPECT_TRUE(shell.calls.empty());

  t.SetActive(true);
  ASSERT_EQ(1u, shell.calls.size());
  const auto &add = shell.calls[0];
  EXPECT_EQ(static_cast<DWORD>(NIM_ADD), add.message);
  EXPECT_TRUE(add.result);
  EXPECT_EQ(static_cast<DWORD>(NOTIFYICONDATAA_V1_SIZE), add.data.cbSize);
  EXPECT_EQ(t.CallbackWindow(), add.data.hWnd);
  EXPECT_EQ(0u, add.data.uID);
  // 7 is NIF_MESSAGE | NIF_ICON | NIF_TIP, and 1025 is WM_USER + 1, the message the shell sends
  // back to the callback window.
  EXPECT_EQ(7u, add.data.uFlags);
  EXPECT_EQ(1025u, add.data.uCallbackMessage);
  EXPECT_EQ(nullptr, add.data.hIcon);
  EXPECT_EQ("", add.Tip());
  MSG m;
  // Adding the icon also posts a request to re-apply the tip; PM_NOREMOVE leaves it in the queue
  // so that PumpFor handles it below as the third call.
  EXPECT_TRUE(PeekMessageA(&m, t.CallbackWindow(), WM_TRAYREAPPLYTIP, WM_TRAYREAPPLYTIP, PM_NOREMOVE));

  t.SetShowDesigning(false);
  ASSERT_TRUE(t.Icon().LoadFromResource(app->Instance(), IDI_QVTRAY, 16));
  // The loaded picture is only kept; it goes out with the next call the shell gets, here the tip's
  // modify.
  EXPECT_EQ(1u, shell.calls.size()) << "neither step calls the shell";

  t.SetToolTip("Quorvane");
  ASSERT_EQ(2u, shell.calls.size());
  EXPECT_EQ(static_cast<DWORD>(NIM_MODIFY), shell.calls[1].message);
  EXPECT_TRUE(shell.calls[1].result);
  EXPECT_EQ(t.Icon().Handle(), shell.calls[1].data.hIcon);
  EXPECT_NE(nullptr, shell.calls[1].data.hIcon);
  EXPECT_EQ("Quorvane", shell.calls[1].Tip());

  PumpFor(200); // the posted request re-applies the tip
  ASSERT_EQ(3u, shell.calls.size());
  EXPECT_EQ(static_cast<DWORD>(NIM_MODIFY), shell.calls[2].message);
  EXPECT_EQ("Quorvane", shell.calls[2].Tip());

  t.SetActive(true);
  EXPECT_EQ(3u, shell.calls.size()) << "a second Active=True adds nothing";

  // The own picture object sends nothing; another picture is copied and sent.
  t.SetIcon(t.Icon());
  EXPECT_EQ(3u, shell.calls.size());
  TIcon other;
  // The copy gives other a handle of its own rather than the shared system icon.
  other.SetHandle(LoadIcon(nullptr, IDI_APPLICATION) ? CopyIcon(LoadIcon(nullptr, IDI_APPLICATION)) : nullptr);
  t.SetIcon(other);
  ASSERT_EQ(4u, shell.calls.size());
  EXPECT_EQ(t.Icon().Handle(), shell.calls[3].data.hIcon);
  EXPECT_NE(other.Handle(), t.Icon().Handle());

  t.SetActive(false);
  ASSERT_EQ(5u, shell.calls.size());
  EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), shell.calls[4].message);
  EXPECT_TRUE(shell.calls[4].result);
  // A second deactivation sends no second delete, and a tip set while inactive is only stored.
  t.SetActive(false);
  t.SetToolTip("kept");
  EXPECT_EQ(5u, shell.calls.size()) << "while inactive nothing is sent";

  // Kept values go out with the next add; destruction removes the icon.
  t.SetActive(true);
  ASSERT_EQ(6u, shell.calls.size());
  EXPECT_EQ("kept", shell.calls[5].Tip());
  icon.reset();
  ASSERT_EQ(7u, shell.calls.size());
  EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), shell.calls[6].message);
  EXPECT_TRUE(shell.calls[6].result);
}

// A shell that starts again announces itself to every top-level window; an
// active icon is added again, exactly as it was, and an inactive one is not.
TEST_F(TrayIconTest, AShellThatStartsAgainGetsTheActiveIconAgain) {
  // The shell announces its restart with this registered message; SendMessageTimeoutA returns once
  // every top-level window has answered or ten seconds have passed.
  UINT created = RegisterWindowMessageA("TaskbarCreated");
  ASSERT_NE(0u, created);
  auto restartShell = [created] {
    DWORD_PTR r = 0;
    SendMessageTimeoutA(HWND_BROADCAST, created, 0, 0, SMTO_NORMAL, 10000, &r);
  };
  TTrayIcon &t = Make();
  restartShell();
  EXPECT_TRUE(shell.calls.empty()) << "nothing to add while inactive";

  ASSERT_TRUE(t.Icon().LoadFromResource(app->Instance(), IDI_QVTRAY, 16));
  t.SetToolTip("Quorvane");
  t.SetActive(true);
  ASSERT_EQ(1u, shell.calls.size());
  restartShell();
  ASSERT_EQ(2u, shell.calls.size());
  const auto &again = shell.calls[1];
  EXPECT_EQ(static_cast<DWORD>(NIM_ADD), again.message);
  EXPECT_EQ(t.CallbackWindow(), again.data.hWnd);
  EXPECT_EQ(0u, again.data.uID);
  EXPECT_EQ(t.Icon().Handle(), again.data.hIcon);
  EXPECT_EQ("Quorvane", again.Tip());

  t.SetActive(false);
  ASSERT_EQ(3u, shell.calls.size());
  EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), shell.calls[2].message);
  restartShell();
  EXPECT_EQ(3u, shell.calls.size()) << "a removed icon stays away";
}

TEST_F(TrayIconTest, TipsAreCutToSixtyTwoCharacters) {
  struct {
    size_t length, shown;
  } cases[] = {{62, 62}, {63, 62}, {64, 62}, {300, 62}, {61, 61}, {0, 0}};
  TTrayIcon &t = Make();
  t.SetActive(true);
  // The pump handles the re-apply request posted by the add, so that after each clear only the
  // SetToolTip call is counted.
  PumpFor(200);
  for (auto &c : cases) {
    SCOPED_TRACE(c.length);
    std::string tip;
    // The tip cycles through the letters a to z; with length 63, for example, it is cut after the
    // 62nd letter, which is 'j'.
    for (size_t i = 0; i < c.length; ++i) tip += static_cast<char>('a' + i % 26);
    shell.calls.clear();
    t.SetToolTip(tip);
    EXPECT_EQ(tip.substr(0, c.shown), t.ToolTip());
    ASSERT_EQ(1u, shell.calls.size());
    EXPECT_EQ(tip.substr(0, c.shown), shell.calls[0].Tip());
    EXPECT_TRUE(shell.calls[0].result);
  }
  // An add with an empty tip still asks for the tip to be sent again.
  t.SetActive(false);
  t.SetActive(true);
  // Clearing drops the delete and the add, so only the modify sent by the posted re-apply request
  // is left to count.
  shell.calls.clear();
  PumpFor(200);
  ASSERT_EQ(1u, shell.calls.size());
  EXPECT_EQ(static_cast<DWORD>(NIM_MODIFY), shell.calls[0].message);
  EXPECT_EQ("", shell.calls[0].Tip());
}

TEST_F(TrayIconTest, MouseMessagesRaiseTheirEventsAndTheRestAreIgnored) {
  TTrayIcon &t = Make();
  std::string events;
  t.OnClick = [&](TTrayIcon &s) { events += &s == &t ? "C" : "?"; };
  t.OnDblClick = [&](TTrayIcon &s) { events += &s == &t ? "D" : "?"; };
  struct {
    std::vector<UINT> messages;
    const char *events;
  } cases[] = {
      {{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONUP, WM_RBUTTONDBLCLK}, ""},
      {{WM_LBUTTONDOWN, WM_LBUTTONUP}, "C"},
      // A double click as the shell reports it.
      {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}, "CDC"},
      // No menu and no right-click handler: nothing happens.
      {{WM_RBUTTONDOWN, WM_RBUTTONUP}, ""},
  };
  for (auto &c : cases) {
    events.clear();
    for (UINT m : c.messages)
      EXPECT_EQ(0, SendMessageA(t.CallbackWindow(), WM_TRAYICONEVENT, 0, m));
    EXPECT_EQ(c.events, events);
  }
  // No menu was set, so none of the cases may open a popup window.
  EXPECT_EQ(nullptr, OwnPopupMenuWindow());
  // Other messages are the default window procedure's.
  char text[8] = "x";
  // The callback window has no text, so the default procedure copies an empty string and returns
  // 0.
  EXPECT_EQ(0, SendMessageA(t.CallbackWindow(), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)));
  EXPECT_STREQ("", text);
}

// The order string shows the sequence: OnRightClick runs before the menu is up, the popup returns,
// and only then does the chosen item's click arrive.
TEST_F(TrayIconTest, ARightButtonReleasePopsTheMenuUpAtTheCursorThenRaisesOnRightClick) {
  TTrayIcon &t = Make();
  TPopupMenu menu;
  std::string order;
  TMenuItem &a = menu.Add(std::make_unique<TMenuItem>("First"));
  menu.Add(std::make_unique<TMenuItem>("-"));
  menu.Add(std::make_unique<TMenuItem>("Second"));
  a.OnClick = [&](TMenuItem &) { order += "item;"; };
  int rx = -1, ry = -1;
  TMouseButton button = mbLeft;
  t.OnRightClick = [&](TTrayIcon &, TMouseButton b, TShiftState shift, int x, int y) {
    order += OwnPopupMenuWindow() ? "right-click during menu;" : "right-click;";
    button = b;
    rx = x;
    ry = y;
    EXPECT_EQ(0u, shift);
  };
  t.PopupMenu = &menu;
  SetCursorPos(300, 200);
  TMenuSeen seen;
  {
    // The watcher lives only for the blocking popup; pressing Down, then Return, picks "First",
    // the item the first Down highlights.
    TMenuWatcher watcher(seen, {VK_DOWN, VK_RETURN});
    SendMessageA(t.CallbackWindow(), WM_TRAYICONEVENT, 0, WM_RBUTTONUP);
    order += "popup returned;";
  }
  // The item's click is delivered here, after the popup has already returned.
  PumpFor(300);
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(300, seen.rect.left);
  EXPECT_EQ(200, seen.rect.top);
  EXPECT_EQ((std::vector<std::string>{"First", "-", "Second"}), seen.texts);
  // The chosen item's click comes through the message loop, after the event.
  EXPECT_EQ("right-click;popup returned;item;", order);
  EXPECT_EQ(mbRight, button);
  EXPECT_EQ(300, rx);
  EXPECT_EQ(200, ry);
}

// "&" stays literal, so each one is doubled in the built menu: "Cy&Co" becomes "Cy&&Co" and "&&"
// becomes "&&&&".
TEST(PopupMenuTest, CaptionsShowAsTheyAreAndHiddenItemsAreLeftOut) {
  TApplication app(GetModuleHandleA(nullptr));
  TPopupMenu menu;
  TMenuItem &amp = menu.Add(std::make_unique<TMenuItem>("Cy&Co"));
  amp.Checked = true;
  menu.Add(std::make_unique<TMenuItem>("&&"));
  menu.Add(std::make_unique<TMenuItem>("Hidden")).Visible = false;
  menu.Insert(0, std::make_unique<TMenuItem>("Top"));
  // Count includes the hidden item, which is why 4 items give only 3 menu entries.
  EXPECT_EQ(4, menu.Count());
  std::string clicked;
  amp.OnClick = [&](TMenuItem &sender) { clicked = sender.Caption; };

  // The built menu is a separate handle that the test destroys; Popup builds its own.
  HMENU m = menu.BuildMenu();
  ASSERT_EQ(3, GetMenuItemCount(m));
  char text[64];
  GetMenuStringA(m, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("Top", text);
  GetMenuStringA(m, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("Cy&&Co", text); // a doubled "&" is drawn as one "&"
  EXPECT_TRUE(GetMenuState(m, 1, MF_BYPOSITION) & MF_CHECKED);
  GetMenuStringA(m, 2, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("&&&&", text);
  DestroyMenu(m);

  SetCursorPos(100, 100);
  TMenuSeen seen;
  {
    // The first Down highlights "Top" and the second "Cy&Co", because the hidden item never takes
    // a position.
    TMenuWatcher watcher(seen, {VK_DOWN, VK_DOWN, VK_RETURN});
    menu.Popup(100, 100);
  }
  EXPECT_EQ("", clicked) << "the click waits for the message loop";
  PumpFor(300);
  EXPECT_EQ("Cy&Co", clicked);
  // Once Popup has returned, the menu keeps no handle.
  EXPECT_EQ(nullptr, menu.Handle());
}
} // namespace
