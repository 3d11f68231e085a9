// The console's windows at Windows 95's metrics (MS Sans Serif 8, base units
// 6 x 13): each window's client area and its key controls in pixels, and
// every text fitting the control that shows it.
#include "About2.h"
#include "ChangePassword.h"
#include "CreateShortcut.h"
#include "InputBox.h"
#include "LayoutSupport.h"
#include "MainWindowFixture.h"
#include "NewUserWizard.h"
#include "Password.h"
#include "ScreenShot.h"
#include "WelcomeWizard.h"
#include "WelcomeWizardRes.h"
#include "StartTree.h"
#include "resource.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {
// Measures the modal dialog of this process titled caption, then closes it
// with Esc; runs show (which opens it) meanwhile.
TWindowSeen MeasureModal(const char *caption, const std::function<void()> &show) {
  // These are static because a lambda passed to SetTimer must capture nothing to convert to a
  // TIMERPROC, so the caption and the result reach the callback through statics. They are reset on
  // each call, and the function therefore supports only one measurement at a time.
  static TWindowSeen seen;
  static const char *wanted;
  seen = TWindowSeen{};
  wanted = caption;
  // A thread timer with no window fires every 50 ms. Its WM_TIMER messages are dispatched by the
  // modal loop that show() runs, so the callback runs while show() is still blocked.
  UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) CALLBACK {
    HWND box = FindWindowA("#32770", wanted);
    // The seen flag makes the dialog be measured once, even if the timer fires again before the
    // posted cancel has closed it.
    if (!box || seen.seen || !IsWindowVisible(box)) return;
    seen = Measure(box);
    // Posting IDCANCEL ends the modal loop the way Esc does, so show() returns and the timer can
    // be killed.
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
  });
  show();
  // Killing the timer here keeps a later MeasureModal from also being served by this timer's
  // callback. If no matching dialog ever became visible, the value returned is the freshly reset
  // TWindowSeen.
  KillTimer(nullptr, timer);
  return seen;
}

class WindowLayoutTest : public MainWindowTest {};

TEST_F(WindowLayoutTest, TheDialogFontHasWindows95BaseUnits) {
  // Everything below depends on it: without MS Sans Serif in the prefix Wine
  // substitutes a font of base units 7 x 13.
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TfrmMain &f = Start();
  // MapDialogRect scales x by a quarter and y by an eighth of the base units. A rectangle of 4 x 8
  // dialog units therefore maps to exactly the base units in pixels, expected to be 6 and 13.
  RECT r{0, 0, 4, 8};
  MapDialogRect(f.Handle, &r);
  EXPECT_EQ(6, r.right);
  EXPECT_EQ(13, r.bottom);
}

TEST_F(WindowLayoutTest, EveryWindowHasItsDesignedSizes) {
  // Two users, so the list measured below holds more than one entry.
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob"}));
  TfrmMain &f = Start();
  TWindowSeen main = Measure(f.Handle);
  // Each entry gives a control id, its expected width and height in pixels, a further figure, and
  // a label used in failure messages.
  ExpectFigures(main, {{0, 595, 355, 0, "main window"},
                       {IDC_BEVEL1, 595, 57, 1, "top band"},
                       {IDC_SPEEDBUTTON1, 78, 45, 1, "Add User"},
                       {IDC_SPEEDBUTTON2, 78, 45, 1, "Remove User"},
                       {IDC_BEVEL2, 377, 51, 1, "switch frame"},
                       {IDC_BEVELONOFF, 41, 43, 1, "switch bevel"},
                       {IDC_IMGONOFF, 32, 32, 0, "switch picture"},
                       {IDC_LVUSERS, 206, 255, 1, "user list"},
                       {IDC_PAGECONTROL1, 364, 276, 1, "pages"},
                       {IDC_BEVELICON, 38, 38, 1, "user picture frame"},
                       {IDC_IMGUSERICON, 32, 32, 1, "user picture"},
                       {IDC_FVCUSTOMFOLDER, 225, 156, 1, "shell folder tree"},
                       {IDC_BTNADDSHORTCUT, 99, 29, 1, "Add Shortcut"},
                       {IDC_BTNBROWSEDIR, 24, 24, 1, "folder browse button"}});
  ExpectEveryTextFits(main, "main window");

  // This dialog and the next one share a caption. They are opened one after the other, so each
  // lookup by caption finds only the dialog currently open.
  TWindowSeen prompt = MeasureModal("Quorvane Password", [&] {
    TfrmPassword dlg(&f);
    dlg.ShowModal();
  });
  ExpectFigures(prompt, {{0, 324, 123, 0, "password prompt"}, {IDOK, 75, 23, 0, "OK"}});
  // A dialog frame: no picture left of the caption, as a Windows 95 dialog
  // without an icon of its own.
  EXPECT_TRUE(prompt.exStyle & WS_EX_DLGMODALFRAME);
  ExpectEveryTextFits(prompt, "password prompt");

  TWindowSeen change = MeasureModal("Quorvane Password", [&] {
    TfrmChangePassword dlg(&f);
    dlg.ShowModal();
  });
  ExpectFigures(change, {{0, 357, 139, 0, "change dialog"}, {IDOK, 75, 23, 0, "OK"}, {IDCANCEL, 75, 23, 0, "Cancel"}});
  // Besides its size, the change dialog's position is checked against fixed pixel figures.
  EXPECT_EQ(155, change.origin.x);
  EXPECT_EQ(147, change.origin.y);
  ExpectEveryTextFits(change, "change dialog");

  TWindowSeen about = MeasureModal("About Quorvane", [&] {
    TAboutBox box(&f);
    box.ShowModal();
  });
  ExpectFigures(about, {{0, 326, 193, 0, "about box"}});
  ExpectEveryTextFits(about, "about box");

  TWindowSeen picker = MeasureModal("Select Application Shortcut", [&] {
    TfrmStartTree dlg(&f);
    // A long prompt, so ExpectEveryTextFits checks the picker's text at a realistic length.
    dlg.Prompt = "Select a shortcut to an application that you want the user to be allowed to run";
    dlg.BrowseCaption = "&Browse Computer";
    dlg.ShowModal();
  });
  ExpectFigures(picker, {{0, 375, 328, 0, "application picker"},
                         {IDC_ST_FVTREE, 246, 228, 1, "folder tree"},
                         {IDC_ST_CMDOK, 102, 23, 1, "OK"}});
  ExpectEveryTextFits(picker, "application picker");

  TWindowSeen wizard = MeasureModal("Create Shortcut", [&] {
    TfrmCreateShortcut w(&f);
    w.ShowModal();
  });
  ExpectFigures(wizard, {{0, 360, 250, 0, "new-shortcut wizard"},
                         {IDC_CS_TXTCOMMANDLINE, 324, 20, 1, "command line"},
                         {IDC_CS_NEXT, 75, 23, 0, "a button"}});
  ExpectEveryTextFits(wizard, "new-shortcut wizard");

  TWindowSeen input = MeasureModal("Create Folder", [&] {
    TInputQuery query{"Create Folder", "Enter the name of the new folder", ""};
    // RunInputQuery blocks in its own modal loop like ShowModal, which lets the timer in
    // MeasureModal find and cancel the box.
    RunInputQuery(f.Handle, query);
  });
  ExpectFigures(input, {{0, 270, 102, 1, "input box"}, {IDOK, 75, 23, 0, "OK"}});
  ExpectEveryTextFits(input, "input box");
}

TEST_F(WindowLayoutTest, TheNewUserWizardHasItsDesignedSizesOnEveryPage) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TfrmMain &f = Start();
  TfrmWizard wizard(&f);
  // Create without ShowModal builds the window, so it can be measured directly, with no timer
  // needed.
  wizard.Create();
  TWindowSeen w = Measure(wizard.Handle);
  ExpectFigures(w, {{0, 471, 297, 0, "wizard"},
                    {IDCANCEL, 75, 23, 0, "Cancel"},
                    {IDC_NW_CMDBACK, 75, 23, 0, "Back"},
                    {IDC_NW_CMDNEXT, 75, 23, 0, "Next"},
                    {IDC_NW_CMDFINISH, 75, 23, 0, "Finish"},
                    {IDC_NW_BTNADDAPPLICATION, 114, 23, 0, "Add Program"},
                    {IDC_NW_BTNREMOVEAPPLICATION, 114, 23, 0, "Remove Program"},
                    {IDC_NW_IMGUSERICON, 32, 32, 1, "user picture"},
                    {IDC_NW_BEVELICON, 38, 38, 1, "user picture frame"}});
  ExpectEveryTextFits(w, "new-user wizard");
  // The title bar's help button, for the controls' help topics.
  EXPECT_TRUE(GetWindowLongA(wizard.Handle, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
  // The wizard's own Help button stays hidden while the title bar carries the help button.
  EXPECT_FALSE(wizard.cmdHelp.Visible());
}

TEST_F(WindowLayoutTest, BothSwitchTextsTakeTheSameShapeInTheirBand) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TfrmMain &f = Start();
  RECT label, band;
  // Screen rectangles of the switch text and its frame. The label must lie wholly inside the
  // frame.
  GetWindowRect(f.lblOnOff.Handle, &label);
  GetWindowRect(f.Bevel2.Handle, &band);
  EXPECT_GE(label.left, band.left);
  EXPECT_LE(label.right, band.right);
  EXPECT_GE(label.top, band.top);
  EXPECT_LE(label.bottom, band.bottom);
  int width = label.right - label.left, height = label.bottom - label.top;
  // Both switch texts are fitted at the label's width. Equal line counts mean the label keeps its
  // shape when the switch toggles, and the off text must also fit the label's height.
  TTextFit on = FitText(f.lblOnOff.Handle, kSwitchOnText, width, true);
  TTextFit off = FitText(f.lblOnOff.Handle, kSwitchOffText, width, true);
  EXPECT_EQ(on.lines, off.lines);
  EXPECT_LE(off.height, height);
}

TEST_F(WindowLayoutTest, TheSelectedUsersNameTakesTheRoomUpToThePagesOnOneLine) {
  const char *names[] = {"Dorothy Feather", "Dorothy Featherstonehaugh-Fiennes"};
  ASSERT_TRUE(MakePolicyFile({names[0], names[1]}));
  TfrmMain &f = Start();
  RECT label, pages, caption;
  GetWindowRect(f.lblSelection.Handle, &label);
  GetWindowRect(f.PageControl1.Handle, &pages);
  GetWindowRect(f.Label2.Handle, &caption);
  EXPECT_GE(label.left, caption.right);
  EXPECT_LE(label.right, pages.left);
  // The label's right edge must end within 4 pixels of the pages' left edge, so almost all the
  // room up to the pages is used.
  EXPECT_GE(label.right, pages.left - 4) << "room left unused";
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    // Selecting user i must put exactly that name into the label.
    f.lvUsers.SetSelected(i);
    EXPECT_EQ(names[i], f.lblSelection.Caption());
    TTextFit name = FitText(f.lblSelection.Handle, names[i], 0, false);
    EXPECT_GE(label.bottom - label.top, name.height);
    // Only the short name must fit the label's width; the long one is only required to fit its
    // height.
    if (i == 0) EXPECT_LE(name.width, label.right - label.left) << "a short name shows whole";
  }
  // One line whatever the name: a long one ends in "..." rather than wrapping
  // out of sight.
  EXPECT_EQ(SS_ENDELLIPSIS, GetWindowLongA(f.lblSelection.Handle, GWL_STYLE) & SS_ELLIPSISMASK);
}

TEST_F(WindowLayoutTest, TheWelcomeWizardHasItsDesignedSizesOnEveryPage) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TfrmMain &f = Start();
  TWindowSeen wizard = MeasureModal("Welcome Wizard", [&] {
    TfrmWelcomeWizard w(&f);
    w.ShowModal();
  });
  ExpectFigures(wizard, {{0, 471, 298, 0, "welcome wizard"},
                         {IDC_WW_IMGUSERICON, 32, 32, 1, "icon picture"},
                         {IDC_WW_PAGES, 471, 252, 1, "pages"},
                         {IDC_WW_NEXT, 75, 23, 0, "a button"}});
  // Every page's labels, the hidden ones too: their text is measured, not seen.
  ExpectEveryTextFits(wizard, "welcome wizard");
}

// The part of a button inside its raised edge that is not button face: what
// its picture (and caption) drew.
RECT Drawn(const TCapture &shot, RECT r) {
  // Shrinking by 2 on each side skips the raised edge. For a 24 x 24 button this scans {2, 2, 22,
  // 22}.
  InflateRect(&r, -2, -2);
  // The rectangle starts inverted, so the first differing pixel sets every side. If nothing
  // differs, left stays greater than right, which callers read as a blank button.
  RECT drawn{r.right, r.bottom, r.left, r.top};
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (shot.At(x, y) != face) {
        drawn.left = std::min<LONG>(drawn.left, x);
        drawn.top = std::min<LONG>(drawn.top, y);
        // Adding 1 keeps right and bottom exclusive, as RECT expects.
        drawn.right = std::max<LONG>(drawn.right, x + 1);
        drawn.bottom = std::max<LONG>(drawn.bottom, y + 1);
      }
  return drawn;
}

TEST_F(WindowLayoutTest, TheFoldersPagesToolButtonsShowTheirPicturesAndNeverTakeTheFocus) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TfrmMain &f = Start();
  // The folder page is made active, so the buttons captured below are the ones on that page.
  f.PageControl1.SetActivePage(TfrmMain::TabSheet7);
  for (TSpeedButton *b : {&f.btnBrowseDir, &f.btnExploreCustomFolder}) {
    char cls[32] = "";
    GetClassNameA(b->Handle, cls, sizeof cls);
    // The buttons must be TSpeedButton's own window class, not standard push buttons.
    EXPECT_STREQ(TSpeedButton::ClassName, cls);
    // Without WS_TABSTOP, the dialog navigation below never stops on them.
    EXPECT_FALSE(GetWindowLongA(b->Handle, GWL_STYLE) & WS_TABSTOP);
    // The 16 x 16 picture in the middle of the 24 x 24 button, and nothing else.
    TCapture shot = CaptureWindow(b->Handle);
    RECT button{0, 0, shot.width, shot.height};
    RECT drawn = Drawn(shot, button);
    ASSERT_LT(drawn.left, drawn.right) << "a blank button";
    // A 16 x 16 picture centred in 24 x 24 leaves (24 - 16) / 2 = 4 pixels on each side.
    // Everything drawn must stay within that margin.
    EXPECT_GE(drawn.left, button.left + 4);
    EXPECT_LE(drawn.right, button.right - 4);
    EXPECT_GE(drawn.top, button.top + 4);
    EXPECT_LE(drawn.bottom, button.bottom - 4);
    // More than 40 non-face pixels inside the drawn box, so a stray line or dot does not pass for
    // the picture.
    EXPECT_GT(shot.CountOtherThan(GetSysColor(COLOR_BTNFACE), drawn), 40);
  }
  // The tool buttons of the top band keep their pictures above their captions.
  for (TSpeedButton *b : {&f.SpeedButton1, &f.SpeedButton2}) {
    TCapture shot = CaptureWindow(b->Handle);
    // The top 32 rows, narrowed by the 2-pixel edge on each side, are where the picture sits above
    // the caption.
    RECT top{0, 0, shot.width, 0};
    top.bottom = top.top + 32;
    InflateRect(&top, -2, 0);
    EXPECT_GT(shot.CountOtherThan(GetSysColor(COLOR_BTNFACE), top), 100);
  }
  // Tab walks the page without landing on them.
  HWND c = f.comboFolders.Handle;
  // Thirty steps of GetNextDlgTabItem from the folder combo, which wraps at the last tab stop,
  // must never land on either tool button.
  for (int i = 0; i < 30; ++i) {
    c = GetNextDlgTabItem(f.Handle, c, FALSE);
    EXPECT_NE(f.btnBrowseDir.Handle, c);
    EXPECT_NE(f.btnExploreCustomFolder.Handle, c);
  }
}

LOGFONTA FontOf(HWND control) {
  LOGFONTA lf{};
  // WM_GETFONT returns the control's font handle. lf starts zeroed, so if GetObjectA fills nothing
  // the face name is empty and the name checks fail.
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof lf, &lf);
  return lf;
}

TEST_F(WindowLayoutTest, TheNewUserWizardsProgramButtonsShowTheirPicturesBesideTheirCaptions) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TfrmMain &f = Start();
  TfrmWizard wizard(&f);
  wizard.Create();
  // Unlike the size test, the wizard is shown, because these buttons are captured as drawn.
  wizard.Show();
  wizard.PageControl1.SetActivePage(TfrmWizard::PageApplications);
  for (TBitBtn *b : {&wizard.btnAddApplication, &wizard.btnRemoveApplication}) {
    SCOPED_TRACE(b->Caption());
    // BS_TYPEMASK isolates the button type. Owner-drawn buttons paint their glyph and caption
    // themselves.
    EXPECT_EQ(BS_OWNERDRAW, GetWindowLongA(b->Handle, GWL_STYLE) & BS_TYPEMASK);
    ASSERT_NE(nullptr, b->Glyph());
    // The 16 x 16 picture left of the caption, the two centred together.
    HDC dc = GetDC(b->Handle);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(b->Handle, WM_GETFONT, 0, 0)));
    std::string text = b->Caption();
    // Mnemonic ampersands are not drawn as characters, so they are removed before measuring the
    // caption.
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // The previous font is restored before the DC is released.
    SelectObject(dc, old);
    ReleaseDC(b->Handle, dc);
    TCapture shot = CaptureWindow(b->Handle);
    int w = shot.width, h = shot.height;
    // The 16-pixel picture, a 4-pixel gap and the caption are centred as one block. For example, a
    // 114 x 23 button with a 70-pixel caption puts the picture at x = (114 - 90) / 2 = 12 and y =
    // (23 - 16) / 2 = 3.
    int x = (w - (16 + 4 + extent.cx)) / 2, y = (h - 16) / 2;
    EXPECT_GT(shot.CountOtherThan(GetSysColor(COLOR_BTNFACE), RECT{x, y, x + 16, y + 16}), 30);
    // The block plus 6 more pixels must fit the button's width.
    EXPECT_LE(16 + 4 + extent.cx + 6, w) << "the caption fits beside the picture";
  }
  wizard.Close();
}

TEST_F(WindowLayoutTest, TheBandsAndTheAboutBoxUseTheirOwnBoldTypeAndTheRestMSSansSerif) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TfrmMain &f = Start();
  TfrmWizard wizard(&f);
  wizard.Create();
  // The bands' large type: bold MS Serif of 32 pixels.
  for (TBannerLabel *title : {&wizard.Label21, &wizard.Label22}) {
    LOGFONTA lf{};
    ASSERT_TRUE(GetObjectA(title->Font, sizeof lf, &lf));
    EXPECT_STREQ("MS Serif", lf.lfFaceName);
    // A negative lfHeight gives the character height in pixels, here 32.
    EXPECT_EQ(-32, lf.lfHeight);
    EXPECT_EQ(FW_BOLD, lf.lfWeight);
  }
  EXPECT_STREQ("MS Sans Serif", FontOf(wizard.txtName.Handle).lfFaceName);
  EXPECT_STREQ("MS Sans Serif", FontOf(wizard.cmdNext.Handle).lfFaceName);
  wizard.Close();

  // These are static for the same reason as in MeasureModal: the timer callback can capture
  // nothing.
  static LOGFONTA name, version, button;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) CALLBACK {
    HWND box = FindWindowA("#32770", "About Quorvane");
    if (!box || !IsWindowVisible(box)) return;
    name = FontOf(GetDlgItem(box, IDC_ABOUT_PRODUCTNAME));
    version = FontOf(GetDlgItem(box, IDC_ABOUT_VERSION));
    // FontOf on the dialog itself gives the dialog's type, which the two labels are compared
    // against.
    button = FontOf(box);
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
  });
  // This opens the about box modally. The timer reads the fonts from the visible box and then
  // cancels it, so the call returns.
  f.AboutQuorvane1Click();
  KillTimer(nullptr, timer);
  for (const LOGFONTA *lf : {&name, &version}) {
    EXPECT_STREQ("MS Sans Serif", lf->lfFaceName);
    EXPECT_EQ(FW_BOLD, lf->lfWeight);
    // With negative pixel heights, a smaller lfHeight means larger type.
    EXPECT_LT(lf->lfHeight, button.lfHeight) << "larger than the dialog's type";
  }
}
} // namespace
