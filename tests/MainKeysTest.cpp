// The main window and its about box under the keyboard and the mouse: where
// the focus goes, which keys change pages or close the box, and what a press
// on a picture leaves behind.
#include "About2.h"
#include "MainWindowFixture.h"
#include "resource.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {
class MainKeysTest : public MainWindowTest {
protected:
  static void Press(HWND w, UINT down, UINT up) {
    SendMessageA(w, down, MK_LBUTTON, MAKELPARAM(5, 5));
    if (up) SendMessageA(w, up, 0, MAKELPARAM(5, 5));
  }
};

TEST_F(MainKeysTest, TheToolButtonsNeverTakeTheFocus) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TfrmMain &f = Start();
  HWND buttons[] = {f.SpeedButton1.Handle, f.SpeedButton2.Handle};
  HWND focus = GetFocus();
  EXPECT_TRUE(focus == f.Handle || IsChild(f.Handle, focus));
  for (HWND b : buttons) EXPECT_NE(b, focus) << "focus after the start-up";

  // Tab and Shift+Tab walk round the window without landing on them.
  for (BOOL previous : {FALSE, TRUE}) {
    HWND c = focus;
    for (int i = 0; i < 40; ++i) {
      c = GetNextDlgTabItem(f.Handle, c, previous);
      for (HWND b : buttons) EXPECT_NE(b, c);
    }
  }

  // A click runs the command and leaves the focus where it was: Enter then
  // cannot run it again.
  SetFocus(f.lvUsers.Handle);
  Press(f.SpeedButton2.Handle, WM_LBUTTONDOWN, WM_LBUTTONUP);
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_EQ("You Must Keep at Least one User in the List", dialogs.boxes[0].text);
  EXPECT_EQ(f.lvUsers.Handle, GetFocus());
  TypeKey(VK_RETURN);
  EXPECT_EQ(1u, dialogs.boxes.size());

  // A press released away from the button is no click.
  SendMessageA(f.SpeedButton2.Handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(f.SpeedButton2.Handle, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-50, -50));
  SendMessageA(f.SpeedButton2.Handle, WM_LBUTTONUP, 0, MAKELPARAM(-50, -50));
  EXPECT_EQ(1u, dialogs.boxes.size());
  // A greyed one does nothing at all (greyed here as a read-only start greys
  // it: Add User would otherwise open its wizard).
  f.SpeedButton1.SetEnabled(false);
  ASSERT_FALSE(IsWindowEnabled(f.SpeedButton1.Handle));
  SendMessageA(f.SpeedButton1.Handle, BM_CLICK, 0, 0);
  EXPECT_EQ(1u, dialogs.boxes.size());
}

TEST_F(MainKeysTest, CtrlTabAndCtrlShiftTabChangePagesRoundTheTabs) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TfrmMain &f = Start();
  SetFocus(f.chkNoRun.Handle); // on a page that Ctrl+Tab will hide
  f.PageControl1.SetActivePage(TfrmMain::TabSheet3);
  struct {
    std::vector<WORD> held;
    int expected;
  } steps[] = {
      {{VK_CONTROL}, TfrmMain::TabSheet5},
      {{VK_CONTROL}, TfrmMain::TabSheet7}, // past the page without a tab
      {{VK_CONTROL}, TfrmMain::TabSheet1}, // round the end
      {{VK_CONTROL, VK_SHIFT}, TfrmMain::TabSheet7},
      {{VK_CONTROL, VK_SHIFT}, TfrmMain::TabSheet5},
  };
  for (auto &s : steps) {
    SCOPED_TRACE(s.expected);
    TypeKey(VK_TAB, s.held);
    EXPECT_EQ(s.expected, f.PageControl1.ActivePage());
    EXPECT_TRUE(IsWindowVisible(f.PageControl1.Page(s.expected).Handle));
    HWND focus = GetFocus();
    EXPECT_TRUE(focus && IsWindowVisible(focus)) << "the focus stays on something shown";
  }
}

TEST_F(MainKeysTest, EnterAndEscCloseTheAboutBox) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TfrmMain &f = Start();
  for (WORD key : {VK_RETURN, VK_ESCAPE}) {
    SCOPED_TRACE(key);
    static WORD typed;
    static int ticks;
    static bool forced;
    typed = key;
    ticks = 0;
    forced = false;
    UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) CALLBACK {
      HWND box = FindWindowA("#32770", "About Quorvane");
      if (!box) return;
      if (++ticks == 1) {
        HWND focus = GetFocus();
        HWND target = focus && IsChild(box, focus) ? focus : box;
        PostMessageA(target, WM_KEYDOWN, typed, 1);
        PostMessageA(target, WM_KEYUP, typed, 0xC0000001);
      } else if (ticks == 30) {
        forced = true; // the key did not close it
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
      }
    });
    f.AboutQuorvane1Click();
    KillTimer(nullptr, timer);
    EXPECT_GE(ticks, 1);
    EXPECT_FALSE(forced);
  }
}

TEST_F(MainKeysTest, TheUserPictureFrameComesBackUpAfterTheFileIsChosen) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TfrmMain &f = Start();
  dialogs.files = {""}; // the file dialog is cancelled
  SendMessageA(f.imgUserIcon.Handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(TBevel::bsLowered, f.bevelIcon.Style());
  EXPECT_TRUE(dialogs.fileBoxes.empty()) << "the dialog would take the button's release";
  SendMessageA(f.imgUserIcon.Handle, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(1u, dialogs.fileBoxes.size());
  EXPECT_EQ(TBevel::bsRaised, f.bevelIcon.Style());

  // A release outside the picture raises the frame and chooses nothing.
  SendMessageA(f.imgUserIcon.Handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(f.imgUserIcon.Handle, WM_LBUTTONUP, 0, MAKELPARAM(-40, 5));
  EXPECT_EQ(1u, dialogs.fileBoxes.size());
  EXPECT_EQ(TBevel::bsRaised, f.bevelIcon.Style());
}
} // namespace
