// The window layer's promises that the forms rely on: check boxes raise their
// click when code changes them, page buttons reach the main form, a wizard's
// pages without tabs are turned by code, an uncaught
// exception ends in one error box and the window goes on, one guard per
// program file whatever its letter case, the shell's folder-browse dialog.
#include "Application.h"
#include "BrowseDirectoryDlg.h"
#include "Controls.h"
#include "DialogDriver.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "Form.h"
#include "JustOne.h"
#include "PageControl.h"
#include "SystemErrors.h"
#include "TestSupport.h"

#include <commctrl.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include <memory>

namespace {
const int IDD_BASETEST = 100, IDC_CHECK = 1001, IDC_BUTTON = 1002, IDC_TABS = 1003,
          IDC_WIZARDPAGES = 1004;
const int IDD_PAGE = 101, IDC_PAGEBUTTON = 1101, IDM_THROW = 40001;
// The caption the shell gives its folder-browse dialog.
const char kBrowseCaption[] = "Browse for Folder";

class TTestForm : public TForm {
public:
  TTestForm() : TForm(IDD_BASETEST) {}
  TCheckBox check;
  TButton button, pageButton;
  TPageControl pages, wizard;
  int checkClicks = 0, buttonClicks = 0, pageClicks = 0;

protected:
  void OnInit() override {
    check.Attach(*this, IDC_CHECK);
    button.Attach(*this, IDC_BUTTON);
    pages.Attach(*this, IDC_TABS);
    check.OnClick = [this] { ++checkClicks; };
    button.OnClick = [this] { ++buttonClicks; };
    pages.AddPage(IDD_PAGE, "First");
    pages.AddPage(IDD_PAGE, "Hidden", false);
    TTabSheet &second = pages.AddPage(IDD_PAGE, "Second");
    pageButton.Attach(*this, IDC_PAGEBUTTON, second.Handle);
    pageButton.OnClick = [this] { ++pageClicks; };
    wizard.Attach(*this, IDC_WIZARDPAGES);
    wizard.SetTabsHidden();
    for (const char *caption : {"One", "Two", "Three"}) wizard.AddPage(IDD_PAGE, caption);
    OnMenu(IDM_THROW, [] { throw Exception("Something went wrong"); });
  }
};

class BaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    app = std::make_unique<TApplication>(GetModuleHandleA(nullptr));
    app->SetTitle("Base Test App");
    form.Create();
    form.Show();
  }
  std::unique_ptr<TApplication> app;
  TRecordingDialogs dialogs;
  TTestForm form;
};

TEST_F(BaseTest, ACheckBoxRaisesItsClickForClicksAndForChangesFromCode) {
  SendMessageA(form.check.Handle, BM_CLICK, 0, 0);
  EXPECT_TRUE(form.check.Checked());
  EXPECT_EQ(1, form.checkClicks);
  form.check.SetChecked(true); // no change: no click
  EXPECT_EQ(1, form.checkClicks);
  form.check.SetChecked(false);
  EXPECT_FALSE(form.check.Checked());
  EXPECT_EQ(2, form.checkClicks);
}

TEST_F(BaseTest, AButtonOnAPageRaisesItsEventOnTheForm) {
  EXPECT_EQ(2, TabCtrl_GetItemCount(form.pages.Handle));
  EXPECT_FALSE(form.pages.TabVisible(1));
  form.pages.SetActivePage(1); // a page without a tab cannot be shown
  EXPECT_EQ(0, form.pages.ActivePage());
  form.pages.SetActivePage(2);
  EXPECT_TRUE(IsWindowVisible(form.pages.Page(2).Handle));
  EXPECT_FALSE(IsWindowVisible(form.pages.Page(0).Handle));
  SendMessageA(form.pageButton.Handle, BM_CLICK, 0, 0);
  EXPECT_EQ(1, form.pageClicks);
  EXPECT_EQ(0, form.buttonClicks);
}

TEST_F(BaseTest, AWizardsPagesHaveNoTabsAndCodeShowsAnyOfThem) {
  EXPECT_EQ(0, TabCtrl_GetItemCount(form.wizard.Handle));
  EXPECT_FALSE(IsWindowVisible(form.wizard.Handle));
  EXPECT_EQ(0, form.wizard.ActivePage());
  RECT place, page;
  GetWindowRect(form.wizard.Handle, &place);
  for (int shown : {2, 1, 0}) {
    SCOPED_TRACE(shown);
    form.wizard.SetActivePage(shown);
    EXPECT_EQ(shown, form.wizard.ActivePage());
    for (int i = 0; i < form.wizard.PageCount(); ++i) {
      EXPECT_FALSE(form.wizard.TabVisible(i));
      EXPECT_EQ(i == shown, IsWindowVisible(form.wizard.Page(i).Handle) != FALSE) << i;
    }
    // The page takes the whole place of the hidden control.
    GetWindowRect(form.wizard.Page(shown).Handle, &page);
    EXPECT_TRUE(EqualRect(&place, &page));
  }
}

TEST_F(BaseTest, APageAddedForLaterIsMadeWhenFirstAskedForInThePlaceOfTheOthers) {
  TTabSheet &later = form.pages.AddPage(IDD_PAGE, "Later", true, true);
  EXPECT_EQ(nullptr, later.Handle);
  EXPECT_EQ(3, TabCtrl_GetItemCount(form.pages.Handle));
  form.pages.SetActivePage(3);
  ASSERT_NE(nullptr, later.Handle);
  EXPECT_EQ(3, form.pages.ActivePage());
  EXPECT_TRUE(IsWindowVisible(later.Handle));
  EXPECT_FALSE(IsWindowVisible(form.pages.Page(0).Handle));
  RECT first, made;
  GetWindowRect(form.pages.Page(0).Handle, &first);
  GetWindowRect(later.Handle, &made);
  EXPECT_TRUE(EqualRect(&first, &made));
}

// Idle work runs only while no message waits, again after every message, and
// not at all once it says it is done, until the next message.
TEST_F(BaseTest, IdleWorkWaitsForMessagesAndStopsWhenDone) {
  PostMessageA(form.button.Handle, BM_CLICK, 0, 0);
  std::vector<int> clicksSeen;
  UINT_PTR timer = 0;
  app->OnIdle = [&] {
    clicksSeen.push_back(form.buttonClicks);
    switch (clicksSeen.size()) {
    case 1:
    case 2: return true;
    case 3:
      // Done: only a message brings the next call.
      timer = SetTimer(nullptr, 0, 10, nullptr);
      return false;
    case 4:
      KillTimer(nullptr, timer);
      PostMessageA(form.button.Handle, BM_CLICK, 0, 0);
      return true;
    default:
      app->Terminate();
      return false;
    }
  };
  app->Run();
  app->OnIdle = nullptr;
  EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 2}), clicksSeen);
}

TEST_F(BaseTest, AnUncaughtExceptionShowsOneErrorBoxAndTheWindowGoesOn) {
  SendMessageA(form.Handle, WM_COMMAND, MAKEWPARAM(IDM_THROW, 0), 0);
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_EQ("Something went wrong", dialogs.boxes[0].text);
  EXPECT_EQ("Base Test App", dialogs.boxes[0].caption);
  EXPECT_TRUE(dialogs.boxes[0].flags & MB_ICONERROR);
  EXPECT_TRUE(IsWindow(form.Handle));
  SendMessageA(form.button.Handle, BM_CLICK, 0, 0);
  EXPECT_EQ(1, form.buttonClicks);
}

// ShellExecute's results of 32 or less are its own codes, not system error
// codes: several share their numbers with unrelated system errors.
TEST(SystemErrors, AFailedShellExecuteIsReadWithTheShellsOwnMeaning) {
  struct {
    long long result;
    const char *says;
    bool sameNumberMeansOtherToTheSystem;
  } cases[] = {
      {0, "out of memory", true},
      {SE_ERR_FNF, "file was not found", false},
      {SE_ERR_PNF, "path was not found", false},
      {SE_ERR_ACCESSDENIED, "denied", false},
      {SE_ERR_SHARE, "sharing violation", true},
      {SE_ERR_ASSOCINCOMPLETE, "association", true},
      {SE_ERR_DDEBUSY, "busy", true},
      {SE_ERR_NOASSOC, "No program is associated", true},
      {SE_ERR_DLLNOTFOUND, "library", true},
      {17, "code 17", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.result);
    std::string text = ShellExecuteMessage(c.result);
    EXPECT_NE(std::string::npos, text.find(c.says)) << text;
    if (c.sameNumberMeansOtherToTheSystem)
      EXPECT_NE(SystemMessage(static_cast<unsigned long>(c.result)), text);
  }
  EXPECT_NE("", SystemMessage(ERROR_ACCESS_DENIED));
  EXPECT_EQ("", SystemMessage(0x2000FFFF)); // no such message
}

// The real message box, shown with texts that would make it wider than the
// screen: it fits the screen, and shows every character of the text.
TEST(MessageBoxes, ABoxNeverGrowsWiderThanTheScreen) {
  static RECT box;
  static std::string shown;
  const std::string longWord(400, 'W');
  std::string sentence;
  for (int i = 0; i < 120; ++i) sentence += "word" + std::to_string(i) + " ";
  struct {
    const char *what;
    std::string text;
  } cases[] = {
      {"a name of 400 letters", "Quorvane could not finish setting up the user \"" + longWord + "\":\n\nIt failed."},
      {"a long line of words", sentence},
      {"a short text", "Select a User to Remove"},
  };
  RECT work;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    box = RECT{};
    shown.clear();
    UINT_PTR timer = SetTimer(nullptr, 0, 40, [](HWND, UINT, UINT_PTR, DWORD) CALLBACK {
      HWND w = FindWindowA("#32770", "Width Test");
      if (!w || !IsWindowVisible(w) || shown.size()) return;
      GetWindowRect(w, &box);
      char text[2048] = "";
      GetDlgItemTextA(w, 0xFFFF, text, sizeof text);
      shown = text;
      PostMessageA(GetDlgItem(w, IDOK), BM_CLICK, 0, 0);
    });
    DialogService().MessageBox(nullptr, c.text, "Width Test", MB_OK | MB_ICONWARNING);
    KillTimer(nullptr, timer);
    ASSERT_FALSE(shown.empty());
    EXPECT_LE(box.right - box.left, work.right - work.left);
    EXPECT_GE(box.left, work.left);
    EXPECT_LE(box.right, work.right);
    // Line breaks were added, nothing else changed.
    std::string a, b;
    for (char ch : shown) if (ch != '\n' && ch != ' ') a += ch;
    for (char ch : c.text) if (ch != '\n' && ch != ' ') b += ch;
    EXPECT_EQ(b, a);
  }
  EXPECT_EQ("Select a User to Remove", FitMessageText("Select a User to Remove"));
  EXPECT_EQ("One\r\n\r\nTwo  three", FitMessageText("One\r\n\r\nTwo  three"));
}

TEST(JustOne, TheGuardFollowsTheGuardedFileInAnyLettersAndNothingElse) {
  TJustOne32 first("C:\\WINDOWS\\Quorv.pol");
  EXPECT_FALSE(first.AnotherRunning());
  EXPECT_EQ("C:/WINDOWS/QUORV.POL", first.MutexName());
  for (const char *path : {"C:\\WINDOWS\\Quorv.pol", "c:\\windows\\QUORV.POL", "C:\\WINDOWS\\System\\..\\quorv.pol"}) {
    TJustOne32 second(path);
    EXPECT_TRUE(second.AnotherRunning()) << path;
  }
  for (const char *path : {"C:\\Other\\Quorv.pol", "D:\\WINDOWS\\Quorv.pol", "C:\\WINDOWS\\Quorv.po"}) {
    TJustOne32 other(path);
    EXPECT_FALSE(other.AnotherRunning()) << path;
  }
}
// The real dialog, answered as a user would: it opens on the folder given and
// hands back the one chosen; Cancel leaves the selection as it was.
TEST(BrowseDirectoryDlg, TheShellDialogOpensOnTheSelectionAndReturnsTheFolderChosen) {
  TApplication app(GetModuleHandleA(nullptr));
  const std::string root = "C:\\Browse Test", inner = root + "\\Inner Folder";
  RemoveTree(root);
  ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(inner.c_str(), nullptr));
  struct Case {
    int press;
    bool chosen;
  } cases[] = {{IDOK, true}, {IDCANCEL, false}, {TDialogDriver::kEscape, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.press);
    TBrowseDirectoryDlg dlg;
    dlg.Title = "Select the test folder";
    dlg.Selection = inner;
    TDialogDriver driver(kBrowseCaption, {{{}, c.press}});
    EXPECT_EQ(c.chosen, dlg.Execute(nullptr));
    EXPECT_EQ(inner, dlg.Selection);
    ASSERT_EQ(1u, driver.shown.size());
    bool titleShown = false;
    for (auto &t : driver.shown[0].texts) titleShown = titleShown || t.second == dlg.Title;
    EXPECT_TRUE(titleShown);
  }
  RemoveTree(root);
}
} // namespace
