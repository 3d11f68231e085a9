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
  // A key typed into the focused control with the given modifiers held; the
  // application's loop handles it as it would a typed one.
  void Type(WORD key, std::vector<WORD> held = {}) {
    BYTE keys[256];
    GetKeyboardState(keys);
    for (WORD k : held) keys[k] |= 0x80;
    SetKeyboardState(keys);
    HWND target = GetFocus() ? GetFocus() : form->Handle;
    PostMessageA(target, WM_KEYDOWN, key, 1);
    PostMessageA(target, WM_KEYUP, key, 0xC0000001);
    app->ProcessMessages();
    for (WORD k : held) keys[k] &= 0x7F;
    SetKeyboardState(keys);
  }
  // F1 as typed: Wine's keyboard input gives the focused window WM_KEYF1 for
  // it (a posted WM_KEYDOWN is no typed key), which the window's default
  // handling turns into WM_HELP.
  void TypeF1() {
    PostMessageA(GetFocus() ? GetFocus() : form->Handle, kKeyF1, 0, 0);
    app->ProcessMessages();
  }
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
// Esc closes dialogs, never the main window, wherever the focus is in it;
// its close box and Alt+F4 close it.
TEST_F(MainKeysTest, EscLeavesTheMainWindowOpenItsCloseBoxAndAltF4CloseIt) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob"}));
  for (bool altF4 : {false, true}) {
    SCOPED_TRACE(altF4 ? "Alt+F4" : "close box");
    TfrmMain &f = Start();
    struct {
      int page;
      HWND control;
    } places[] = {{-1, f.lvUsers.Handle},
                  {TfrmMain::TabSheet3, f.chkNoRun.Handle},
                  {TfrmMain::TabSheet5, f.lstHideDrives.Handle},
                  {TfrmMain::TabSheet7, f.comboFolders.Handle}};
    for (auto &p : places) {
      if (p.page >= 0) f.PageControl1.SetActivePage(p.page);
      SetFocus(p.control);
      ASSERT_EQ(p.control, GetFocus());
      Type(VK_ESCAPE);
      EXPECT_FALSE(f.Closed()) << GetDlgCtrlID(p.control);
      EXPECT_TRUE(IsWindowVisible(f.Handle));
    }
    if (altF4) {
      SetFocus(f.lvUsers.Handle);
      PostMessageA(f.lvUsers.Handle, WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29));
      PostMessageA(f.lvUsers.Handle, WM_SYSKEYUP, VK_F4, 1 | (1 << 29) | 0xC0000000);
      app->ProcessMessages();
    } else {
      SendMessageA(f.Handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    EXPECT_TRUE(f.Closed());
    form.reset();
  }
}

// F1 asks Windows Help for the topic of the page the focus is on, or of the
// window outside the pages, in the help file beside the console.
TEST_F(MainKeysTest, F1OpensTheHelpTopicOfThePageOrOfTheWindow) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TfrmMain &f = Start();
  struct {
    int page;
    HWND control;
    ULONG_PTR context;
  } places[] = {{-1, f.lvUsers.Handle, 700},
                {-1, f.PageControl1.Handle, 700},
                {TfrmMain::TabSheet2, f.chkRestrictApps.Handle, 505},
                {TfrmMain::TabSheet3, f.chkNoRun.Handle, 510},
                {TfrmMain::TabSheet5, f.lstHideDrives.Handle, 520},
                {TfrmMain::TabSheet7, f.comboFolders.Handle, 515}};
  for (auto &p : places) {
    SCOPED_TRACE(p.context);
    if (p.page >= 0) f.PageControl1.SetActivePage(p.page);
    SetFocus(p.control);
    ASSERT_EQ(p.control, GetFocus());
    dialogs.helps.clear();
    TypeF1();
    ASSERT_EQ(1u, dialogs.helps.size());
    EXPECT_EQ(ProgramFolder() + "quorv.hlp", dialogs.helps[0].file);
    EXPECT_EQ(static_cast<UINT>(HELP_CONTEXT), dialogs.helps[0].command);
    EXPECT_EQ(p.context, dialogs.helps[0].data);
  }
  // The User page holds nothing that takes the focus but its picture's page.
  f.PageControl1.SetActivePage(TfrmMain::TabSheet1);
  dialogs.helps.clear();
  HELPINFO info{sizeof info, HELPINFO_WINDOW, 0, f.PageControl1.Page(TfrmMain::TabSheet1).Handle, 0, {}};
  SendMessageA(f.PageControl1.Page(TfrmMain::TabSheet1).Handle, WM_HELP, 0,
               reinterpret_cast<LPARAM>(&info));
  ASSERT_EQ(1u, dialogs.helps.size());
  EXPECT_EQ(500u, dialogs.helps[0].data);
  // Help Contents: the help file's Help Topics.
  dialogs.helps.clear();
  SendMessageA(f.Handle, WM_COMMAND, MAKEWPARAM(IDM_HELPTOPICS, 0), 0);
  ASSERT_EQ(1u, dialogs.helps.size());
  EXPECT_EQ(static_cast<UINT>(HELP_FINDER), dialogs.helps[0].command);
}

} // namespace
