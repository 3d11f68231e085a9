// The new-user wizard's pages: navigation, the name, the icon, the programs
// started by Windows, the list of users and the summary. Nothing is written.
#include "WizardTestSupport.h"

#include "DialogDriver.h"
#include "Exceptions.h"
#include "resource.h"

namespace {
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

void SetRun(const std::string &name, const std::string &command) {
  // An ASSERT inside a void helper only returns from the helper, so a failed write is reported but
  // the calling test continues.
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, kRunKey, name, REG_SZ, command));
}

std::vector<std::string> Lines(const TListBox &l) {
  // Texts in list order, which several tests compare with an exact vector.
  std::vector<std::string> r;
  for (int i = 0; i < l.Count(); ++i) r.push_back(l.Text(i));
  return r;
}
} // namespace

// Each Next and Back from each page, with the buttons' states and the default
// button on the page reached.
TEST_F(WizardTest, NextAndBackStepThroughThePagesWithTheProgramFolderPageOnlyForAnUnrestrictedUser) {
  using W = TfrmWizard;
  for (bool restricted : {false, true}) {
    // The check box is set with BM_SETCHECK, which sends no click notification, so the test shows
    // that Next reads the box's state when it is pressed.
    SCOPED_TRACE(restricted ? "only listed programs" : "any program");
    TfrmWizard &w = Open();
    EXPECT_EQ(W::PageName, w.ShownPage());
    EXPECT_FALSE(w.cmdBack.Enabled());
    EXPECT_FALSE(w.cmdFinish.Enabled());
    EXPECT_FALSE(w.cmdHelp.Visible());
    EXPECT_TRUE(w.cmdCancel.Enabled());
    w.txtName.SetText("Ann");
    SendMessageA(w.chkRunListed.Handle, BM_SETCHECK, restricted ? BST_CHECKED : BST_UNCHECKED, 0);

    // Unrestricted users pass through six pages after the name page, restricted users through
    // five, with PageStartMenu left out.
    std::vector<int> forward = {W::PageIcon, W::PageDrives, W::PageRestrictions, W::PageApplications};
    if (!restricted) forward.push_back(W::PageStartMenu);
    forward.push_back(W::PageFinish);
    for (int expected : forward) {
      Next();
      ASSERT_EQ(expected, w.ShownPage());
      bool last = expected == W::PageFinish;
      EXPECT_TRUE(w.cmdBack.Enabled());
      EXPECT_EQ(!last, w.cmdNext.Enabled());
      EXPECT_EQ(last, w.cmdFinish.Enabled());
      // DM_GETDEFID returns the default button's ID in the low word. Enter must press Finish on
      // the last page and Next everywhere else.
      EXPECT_EQ(last ? IDC_NW_CMDFINISH : IDC_NW_CMDNEXT,
                LOWORD(SendMessageA(w.Handle, DM_GETDEFID, 0, 0)));
      EXPECT_TRUE(IsWindowVisible(w.PageControl1.Page(expected).Handle));
    }
    // Starting on PageFinish, the way back drops that page, adds PageName at the front, and is
    // walked in reverse. Unrestricted: StartMenu, Applications, Restrictions, Drives, Icon, Name.
    forward.pop_back();
    forward.insert(forward.begin(), W::PageName);
    for (auto it = forward.rbegin(); it != forward.rend(); ++it) {
      Back();
      ASSERT_EQ(*it, w.ShownPage());
      // Back is disabled only on the name page.
      EXPECT_EQ(*it != W::PageName, w.cmdBack.Enabled());
      EXPECT_TRUE(w.cmdNext.Enabled());
      EXPECT_FALSE(w.cmdFinish.Enabled());
      EXPECT_EQ(IDC_NW_CMDNEXT, LOWORD(SendMessageA(w.Handle, DM_GETDEFID, 0, 0)));
    }
    wizard.reset();
  }
}

// The wizard with the keyboard alone: Enter goes on to each page and the
// focus follows onto its first control (one stop for the radio group, the
// checked button), back the same way; Tab runs as the buttons stand; Enter on
// the summary finishes.
TEST_F(WizardTest, TheKeyboardFollowsEveryPageChangeAndEnterOnTheLastPageFinishes) {
  using W = TfrmWizard;
  TfrmWizard &w = Open();
  SetForegroundWindow(w.Handle);
  // Activation is triggered by hand after the window is brought forward. The name box must then
  // hold the focus.
  w.FormActivate();
  ASSERT_EQ(w.txtName.Handle, GetFocus());
  // The first control to take the focus on each page. For the radio group it is the checked
  // button, btnOwnStartMenu, by default.
  const std::pair<int, HWND> first[] = {
      {W::PageName, w.txtName.Handle},           {W::PageIcon, w.lstviewIcons.Handle},
      {W::PageDrives, w.lstHideDrives.Handle},   {W::PageRestrictions, w.chkNoRun.Handle},
      {W::PageApplications, w.chkRunListed.Handle}, {W::PageStartMenu, w.btnOwnStartMenu.Handle},
      {W::PageFinish, w.memoSummary.Handle}};
  auto focusIs = [&](int page) {
    for (auto &f : first)
      if (f.first == page) EXPECT_EQ(f.second, GetFocus()) << "page " << page;
    // Whatever the page, the focus must never rest on a hidden control.
    EXPECT_TRUE(IsWindowVisible(GetFocus())) << "page " << page;
  };
  // WM_CHAR with a repeat count of 1 types "An" straight into the name box.
  SendMessageA(w.txtName.Handle, WM_CHAR, 'A', 1);
  SendMessageA(w.txtName.Handle, WM_CHAR, 'n', 1);
  // Relies on the page numbers running consecutively from PageIcon to PageFinish. With
  // chkRunListed unticked, PageStartMenu is included.
  for (int page = W::PageIcon; page <= W::PageFinish; ++page) {
    TypeKey(VK_RETURN);
    ASSERT_EQ(page, w.ShownPage());
    focusIs(page);
    // A key now reaches the page shown, not the name on a hidden one.
    SendMessageA(GetFocus(), WM_CHAR, 'X', 1);
    EXPECT_EQ("An", w.txtName.Text());
    if (page == W::PageStartMenu) {
      std::vector<HWND> seen;
      // Eight Tabs walk the whole cycle and come back to lstviewUsers. The radio group is one
      // stop, the disabled Finish and the hidden Help are skipped, and the page wraps after
      // btnOwnStartMenu.
      for (int i = 0; i < 8; ++i) {
        TypeKey(VK_TAB);
        seen.push_back(GetFocus());
      }
      EXPECT_EQ((std::vector<HWND>{w.lstviewUsers.Handle, w.fvStartFolder.Handle,
                                   w.chkCreateShortcut.Handle, w.cmdCancel.Handle, w.cmdBack.Handle,
                                   w.cmdNext.Handle, w.btnOwnStartMenu.Handle, w.lstviewUsers.Handle}),
                seen);
      // Puts the focus back on the page's first control before the next Enter.
      SetFocus(w.btnOwnStartMenu.Handle);
    }
  }
  for (int page = W::PageStartMenu; page >= W::PageName; --page) {
    Back();
    ASSERT_EQ(page, w.ShownPage());
    focusIs(page);
  }
  EXPECT_EQ("An", w.txtName.Text());
  // A restricted user passes the program folder's page over.
  Press(w.chkRunListed);
  // Five Enters: Name to Icon, Drives, Restrictions, Applications, then straight to Finish.
  for (int i = 0; i < 5; ++i) TypeKey(VK_RETURN);
  ASSERT_EQ(W::PageFinish, w.ShownPage());
  focusIs(W::PageFinish);
  TypeKey(VK_RETURN);
  EXPECT_TRUE(w.Closed());
  // The name typed at the start, "An", is the user created.
  EXPECT_NE(nullptr, Users->FindUser("An"));
}

TEST_F(WizardTest, AfterTheWizardTheMainWindowKeepsAControlThatTakesTheKeyboard) {
  TfrmWizard &probe = Open(); // the console, with its users
  (void)probe;
  wizard.reset();
  // A user is selected and a check box on TabSheet3 focused, so that the wizard has a specific
  // control to hand the focus back to.
  form->lvUsers.SetSelected(0);
  form->PageControl1.SetActivePage(TfrmMain::TabSheet3);
  SetForegroundWindow(form->Handle);
  SetFocus(form->chkNoRun.Handle);
  ASSERT_EQ(form->chkNoRun.Handle, GetFocus());
  {
    // Cancels the first "New User Wizard" window that appears, so the modal call below returns.
    TDialogDriver driver("New User Wizard", {TDialogDriver::Step{{}, IDCANCEL}});
    form->NewUserWizard1Click();
    EXPECT_EQ(0u, driver.StepsLeft());
  }
  HWND focus = GetFocus();
  ASSERT_NE(nullptr, focus);
  // The focus must come back to an enabled, visible control of the main window, and Tab must still
  // move it on.
  EXPECT_TRUE(IsChild(form->Handle, focus));
  EXPECT_TRUE(IsWindowEnabled(focus) && IsWindowVisible(focus));
  TypeKey(VK_TAB);
  EXPECT_NE(nullptr, GetFocus());
  EXPECT_NE(focus, GetFocus());
}

TEST_F(WizardTest, NextIsEnabledOnlyWhileTheNameIsNotBlank) {
  TfrmWizard &w = Open();
  for (auto [text, enabled] : std::vector<std::pair<const char *, bool>>{
           {"", false}, {"   ", false}, {"A", true}, {" Ann ", true}, {"", false}, {"\t", false}}) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    w.txtName.SetText(text);
    EXPECT_EQ(enabled, w.cmdNext.Enabled());
  }
}

TEST_F(WizardTest, NextRefusesANameThatAddUserWouldRefuseAndKeepsThePage) {
  // Three users, the third written with a non-ASCII byte. Every refused name must leave the count
  // at 3.
  TfrmWizard &w = Open({"Administrator", "Tom", "Zo\xeb"});
  struct {
    std::string name;
    const char *says;
  } cases[] = {
      {"tom", "There is already a user with this name"},
      {"ZO\xcb", "There is already a user with this name"}, // the registry's one key
      {" TOM ", "A user name cannot begin or end with a blank."},
      {"carol ", "A user name cannot begin or end with a blank."},
      {"  Tomas", "A user name cannot begin or end with a blank."},
      {"a\\b", "A user name cannot contain any of the characters"},
      {"x?", "A user name cannot contain any of the characters"},
      {"con", "is the name of a Windows device"},
      {"Ann.", "A user name cannot end with a dot."},
      {"..", "cannot be user names"},
      {std::string(172, 'c'), "The user name is too long"},
      {std::string(400, 'c'), "The user name is too long"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE("[" + c.name + "]");
    dialogs.boxes.clear();
    w.txtName.SetText(c.name);
    Next();
    EXPECT_EQ(TfrmWizard::PageName, w.ShownPage());
    ASSERT_EQ(1u, dialogs.boxes.size());
    EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find(c.says)) << dialogs.boxes[0].text;
    // The very words that creating the user would raise.
    std::string raised;
    // If AddUser accepted the name, raised would stay empty and the comparison below would fail,
    // so this also checks that AddUser refuses it.
    try {
      Users->AddUser(c.name);
    } catch (const Exception &e) {
      raised = e.what();
    }
    EXPECT_EQ(raised, dialogs.boxes[0].text);
    EXPECT_EQ("Quorvane", dialogs.boxes[0].caption);
    // Still on the first page, so Back stays disabled.
    EXPECT_FALSE(w.cmdBack.Enabled());
    EXPECT_EQ(c.name, w.txtName.Text()); // the text stays for mending
  }
  // None of the AddUser attempts above added a user.
  EXPECT_EQ(3, Users->Count());
  // A name that passes Next is the one the summary shows.
  dialogs.boxes.clear();
  w.txtName.SetText("carol");
  Next();
  EXPECT_EQ(TfrmWizard::PageIcon, w.ShownPage());
  EXPECT_TRUE(dialogs.boxes.empty());
  GoTo(TfrmWizard::PageFinish);
  // Line index 1 of the summary is the name line.
  EXPECT_EQ("       Name:  carol", w.SummaryLines().at(1));
}

TEST_F(WizardTest, ChoicesStayAcrossBackAndNextAndAPassedOverPageComesBackAsItWas) {
  TfrmWizard &w = Open();
  GoTo(TfrmWizard::PageStartMenu);
  Press(w.btnShareStartMenu);
  w.lstviewUsers.SetSelected(UserItem("Tom"));
  Press(w.chkCreateShortcut); // now unticked
  // Back to Applications, where restricting the user makes the next Next pass over PageStartMenu.
  Back();
  Press(w.chkRunListed);
  Next();
  ASSERT_EQ(TfrmWizard::PageFinish, w.ShownPage());
  // Back from the summary must return to Applications, the page actually passed through, and not
  // to PageStartMenu.
  Back();
  ASSERT_EQ(TfrmWizard::PageApplications, w.ShownPage());
  Press(w.chkRunListed);
  // Unrestricted again, so PageStartMenu returns with the share choice, Tom's selection and the
  // unticked box as they were left.
  Next();
  ASSERT_EQ(TfrmWizard::PageStartMenu, w.ShownPage());
  EXPECT_TRUE(w.btnShareStartMenu.Checked());
  EXPECT_FALSE(w.btnOwnStartMenu.Checked());
  EXPECT_FALSE(w.chkCreateShortcut.Checked());
  EXPECT_EQ(UserItem("Tom"), w.lstviewUsers.Selected());
  // Five Backs, from PageStartMenu to the name page.
  for (int i = 0; i < 5; ++i) Back();
  EXPECT_EQ("Ann", w.txtName.Text());
}

// --- The icon ---

TEST_F(WizardTest, WithoutIconFilesNoIconIsTakenAndTheLastChoiceOfTheRunStays) {
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "empty folder" : "no folder");
    // Both a missing folder and an empty one must leave the earlier choice untouched and raise no
    // message.
    SetIconFolder({}, folder);
    NewUserIconFile = "C:\\earlier.ico";
    TfrmWizard &w = Open();
    EXPECT_EQ(0, w.lstviewIcons.Count());
    EXPECT_TRUE(w.imgUserIcon.Picture.Empty());
    EXPECT_EQ("C:\\earlier.ico", NewUserIconFile);
    GoTo(TfrmWizard::PageFinish);
    EXPECT_EQ("       Icon File:  C:\\earlier.ico", w.SummaryLines()[2]);
    EXPECT_TRUE(dialogs.boxes.empty());
    wizard.reset();
  }
}

TEST_F(WizardTest, TheIconListTakesPicturesAndWarnsOfOtherFilesKeepingTheEarlierIcon) {
  SetIconFolder({{"a.bmp", BitmapBytes()}, {"b.ico", IconBytes()}, {"c.ico", "not an icon"},
                 {"d.txt", "text"}});
  const std::string dir = TestFolder() + "UserIcon\\";
  TfrmWizard &w = Open();
  // Every file is listed, even those that are not pictures. Each is checked only when selected.
  ASSERT_EQ(4, w.lstviewIcons.Count());
  // The first file is taken when the wizard opens.
  EXPECT_EQ(dir + "a.bmp", NewUserIconFile);
  EXPECT_EQ(TPicture::pkBitmap, w.imgUserIcon.Picture.Kind());
  EXPECT_TRUE(dialogs.boxes.empty());

  struct {
    int item;
    const char *kept;
    TPicture::TKind kind;
    bool warned;
  } steps[] = {{1, "b.ico", TPicture::pkIcon, false},
               {2, "b.ico", TPicture::pkIcon, true},
               {3, "b.ico", TPicture::pkIcon, true},
               {0, "a.bmp", TPicture::pkBitmap, false}};
  for (auto &s : steps) {
    SCOPED_TRACE(w.lstviewIcons.ItemCaption(s.item));
    dialogs.boxes.clear();
    w.lstviewIcons.SetSelected(s.item);
    EXPECT_EQ(dir + s.kept, NewUserIconFile);
    EXPECT_EQ(s.kind, w.imgUserIcon.Picture.Kind());
    ASSERT_EQ(s.warned ? 1u : 0u, dialogs.boxes.size());
    if (s.warned) {
      EXPECT_EQ("The selected file is not an icon file", dialogs.boxes[0].text);
      EXPECT_EQ("Warning", dialogs.boxes[0].caption);
    }
  }
}

TEST_F(WizardTest, BrowseTakesAnIconFileAndKeepsTheEarlierOneForAFileThatIsNone) {
  SetIconFolder({{"b.ico", IconBytes()}});
  const std::string good = TestFolder() + "UserIcon\\b.ico";
  WriteFileBytes("C:\\bad.ico", "no icon");
  WriteFileBytes("C:\\other.ico", IconBytes());
  TfrmWizard &w = Open();
  // One entry per Browse press. An empty name (cancelled), a non-icon and a missing file each keep
  // b.ico; only C:\other.ico is taken.
  dialogs.files = {"", "C:\\bad.ico", "C:\\missing.ico", "C:\\other.ico"};
  const char *expected[] = {"b.ico", "b.ico", "b.ico", "C:\\other.ico"};
  for (const char *kept : expected) {
    dialogs.boxes.clear();
    Press(w.cmdBrowseIcon);
    std::string want = std::string(kept) == "b.ico" ? good : kept;
    EXPECT_EQ(want, NewUserIconFile);
    EXPECT_EQ(TPicture::pkIcon, w.imgUserIcon.Picture.Kind());
  }
  ASSERT_EQ(4u, dialogs.fileBoxes.size());
  EXPECT_EQ("Icon files(*.ico)|*.ICO", dialogs.fileBoxes[0].filter);
  // A later change of the list takes the list's icon again.
  w.lstviewIcons.SetSelected(-1);
  w.lstviewIcons.SetSelected(0);
  EXPECT_EQ(good, NewUserIconFile);
}

// --- The programs ---

TEST_F(WizardTest, ProgramsThatWindowsStartsAreListedByTheirFileNameInReverseOrderWithoutTheTrayAgent) {
  CreateDirectoryA("C:\\Program Files\\Office App", nullptr);
  WriteFileBytes("C:\\Program Files\\Office App\\office.exe", "MZ");
  // The Run entries A to F cover a quoted path with arguments, an unquoted one, a blank one, the
  // tray agent's entry in the test folder, an unquoted path with spaces to a file that exists, and
  // a bare name.
  SetRun("A", "\"C:\\Program Files\\Scan\\scan.exe\" /auto");
  SetRun("B", "C:\\Tools\\tool.exe -min");
  SetRun("C", "   ");
  SetRun("D", TestFolder() + "QVTray.exe");
  SetRun("E", "C:\\Program Files\\Office App\\office.exe /quiet");
  SetRun("F", "notepad");
  TfrmWizard &w = Open();
  // The registry lists the names A to F; the wizard goes from the last.
  EXPECT_EQ((std::vector<std::string>{"notepad", "office.exe", "tool.exe", "scan.exe"}),
            Lines(w.lstAllowedApplications));
  // Run-key lines carry no TAllowedApp object, unlike programs added on the page.
  for (int i = 0; i < w.lstAllowedApplications.Count(); ++i)
    EXPECT_EQ(nullptr, w.lstAllowedApplications.Object(i));
}

// A value of another type among them is named with its key in one warning and
// passed over; every other line is offered.
TEST_F(WizardTest, ARunValueOfAnotherTypeIsNamedWithItsKeyAndTheOthersAreOffered) {
  SetRun("A", "C:\\Tools\\a.exe");
  // The explicit length of four bytes gives the value a DWORD's size, since a C string would stop
  // at the first zero byte.
  const std::string dword("\x01\0\0\0", 4);
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, kRunKey, "Bad", REG_DWORD, dword));
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, kRunKey, "Binary", REG_BINARY, "\x01\x02"));
  SetRun("C", "C:\\Tools\\c.exe");
  TfrmWizard &w = Open();
  EXPECT_EQ((std::vector<std::string>{"c.exe", "a.exe"}), Lines(w.lstAllowedApplications));
  // Both bad values are named in a single warning, not one per value.
  ASSERT_EQ(1u, dialogs.boxes.size());
  const std::string &text = dialogs.boxes[0].text;
  EXPECT_EQ("Warning", dialogs.boxes[0].caption);
  EXPECT_NE(std::string::npos, text.find(std::string("HKEY_LOCAL_MACHINE\\") + kRunKey)) << text;
  EXPECT_NE(std::string::npos, text.find("\"Bad\"")) << text;
  EXPECT_NE(std::string::npos, text.find("\"Binary\"")) << text;
}

// F1 on a control, as the title bar's help button then a click on it, shows
// its topic as a pop-up; a control without one, the help file's contents.
TEST_F(WizardTest, F1ShowsTheTopicOfTheControlWithTheFocus) {
  TfrmWizard &w = Open();
  struct {
    int page;
    HWND control;
    UINT command;
    ULONG_PTR context;
  } cases[] = {{TfrmWizard::PageName, w.txtName.Handle, HELP_CONTEXTPOPUP, 300},
               {TfrmWizard::PageRestrictions, w.chkNoRun.Handle, HELP_CONTEXTPOPUP, 325},
               {TfrmWizard::PageRestrictions, w.chkRestrictSystem.Handle, HELP_CONTEXTPOPUP, 360},
               {TfrmWizard::PageApplications, w.lstAllowedApplications.Handle, HELP_CONTEXTPOPUP, 375},
               {TfrmWizard::PageStartMenu, w.chkCreateShortcut.Handle, HELP_CONTENTS, 0},
               {TfrmWizard::PageStartMenu, w.cmdCancel.Handle, HELP_CONTEXTPOPUP, 430}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.context);
    // The page is shown first, so the control can take the focus.
    w.PageControl1.SetActivePage(c.page);
    SetFocus(c.control);
    ASSERT_EQ(c.control, GetFocus());
    dialogs.helps.clear();
    // Posted, then pumped through ProcessMessages, so the key goes through the wizard's normal
    // message handling.
    PostMessageA(c.control, kKeyF1, 0, 0);
    app->ProcessMessages();
    ASSERT_EQ(1u, dialogs.helps.size());
    EXPECT_EQ(c.command, dialogs.helps[0].command);
    EXPECT_EQ(c.context, dialogs.helps[0].data);
  }
}

TEST_F(WizardTest, AddedProgramsFollowTheRunKeyLinesAndAnyLineCanBeRemoved) {
  SetRun("A", "C:\\Tools\\tool.exe");
  TfrmWizard &w = Open();
  std::vector<std::tuple<std::string, std::string, bool>> chosen = {
      {"calc.exe", "C:\\Windows\\calc.exe", true}, {"calc.exe", "C:\\Windows\\calc.exe", false}};
  size_t next = 0;
  // Replaces the program picker. Each call hands out the next entry, and once the list is used up
  // it returns false, as a cancel would.
  w.SelectProgram = [&](std::string &file, std::string &path, bool &shortcut) {
    if (next >= chosen.size()) return false;
    std::tie(file, path, shortcut) = chosen[next++];
    return true;
  };
  for (int i = 0; i < 3; ++i) Press(w.btnAddApplication); // the third is cancelled
  // Added programs follow the Run-key line, and an identical second one is kept.
  EXPECT_EQ((std::vector<std::string>{"tool.exe", "calc.exe", "calc.exe"}),
            Lines(w.lstAllowedApplications));
  // Index 1 is the first calc, the one that asked for a shortcut.
  auto *app = static_cast<TAllowedApp *>(w.lstAllowedApplications.Object(1));
  ASSERT_NE(nullptr, app);
  EXPECT_EQ("C:\\Windows\\calc.exe", app->Path);
  EXPECT_TRUE(app->CreateShortcut);

  // Nothing is selected yet, so Remove only shows the message.
  Press(w.btnRemoveApplication);
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_EQ("Select an application to remove from the list", dialogs.boxes[0].text);
  EXPECT_EQ(3, w.lstAllowedApplications.Count());
  // Removing index 0 twice takes out tool.exe and then the first calc. The line left is the second
  // calc, and its CreateShortcut being false shows each object moved with its line.
  for (int remove : {0, 0}) {
    w.lstAllowedApplications.SetItemIndex(remove);
    Press(w.btnRemoveApplication);
  }
  ASSERT_EQ(1, w.lstAllowedApplications.Count());
  EXPECT_EQ("calc.exe", w.lstAllowedApplications.Text(0));
  auto *left = static_cast<TAllowedApp *>(w.lstAllowedApplications.Object(0));
  ASSERT_NE(nullptr, left);
  EXPECT_FALSE(left->CreateShortcut);
}

TEST_F(WizardTest, AddProgramOpensTheApplicationPickerOverTheWizard) {
  TfrmWizard &w = Open();
  GoTo(TfrmWizard::PageApplications);
  int before = w.lstAllowedApplications.Count();
  // Closes the picker with its close box, which must count as a cancel.
  TDialogDriver picker("Add Allowed Application", {{{}, TDialogDriver::kCloseBox}});
  Press(w.btnAddApplication);
  ASSERT_EQ(1u, picker.shown.size());
  EXPECT_FALSE(picker.shown[0].unexpected);
  EXPECT_EQ(before, w.lstAllowedApplications.Count()); // cancelled: nothing added
}

// --- The users ---

TEST_F(WizardTest, UsersAreListedWithTheirOwnSmallPictureOrTheDefaultOne) {
  const std::string own = TestFolder() + "own.ico";
  WriteFileBytes(own, IconBytes());
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob", "Cid", "Dot"}));
  Start();
  // Bob gets a readable icon of his own; Cid gets a file that does not exist.
  Users->FindUser("Bob")->SetIconFile(own);
  Users->FindUser("Cid")->SetIconFile("C:\\gone.ico");
  TfrmWizard &w = Open();
  ASSERT_EQ(4, w.lstviewUsers.Count());
  // The default picture takes index 0 and Bob's icon index 1. Cid's missing file falls back to the
  // default.
  EXPECT_EQ(2, w.SmallUsers.Count());
  for (auto [name, image] : std::vector<std::pair<const char *, int>>{
           {"Ann", 0}, {"Bob", 1}, {"Cid", 0}, {"Dot", 0}})
    EXPECT_EQ(image, w.lstviewUsers.ItemImage(UserItem(name))) << name;
  EXPECT_EQ(0, w.lstviewUsers.Selected());

  // Without the default picture, users without one of their own have none.
  wizard.reset();
  // Without the default picture only Bob's icon is loaded, now at index 0, and users without their
  // own have image -1.
  DeleteFileA((TestFolder() + "default.ico").c_str());
  TfrmWizard &v = Open();
  EXPECT_EQ(1, v.SmallUsers.Count());
  EXPECT_EQ(0, v.lstviewUsers.ItemImage(UserItem("Bob")));
  EXPECT_EQ(-1, v.lstviewUsers.ItemImage(UserItem("Dot")));
}

TEST_F(WizardTest, SelectingAUserShowsItsProgramsFolder) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Tom"}));
  Start();
  RemoveTree("C:\\tom");
  CreateDirectoryA("C:\\tom", nullptr);
  CreateDirectoryA("C:\\tom\\Programs", nullptr);
  Users->FindUser("Tom")->SetProgramsFolder("C:\\tom\\Programs");
  TfrmWizard &w = Open();
  w.lstviewUsers.SetSelected(UserItem("Tom"));
  // The folder view's root follows the selected user's Programs folder.
  EXPECT_EQ("C:\\tom\\Programs", w.fvStartFolder.RootFolder());
}

// --- The summary ---

TEST_F(WizardTest, TheSummaryListsEveryAnswer) {
  SetIconFolder({{"b.ico", IconBytes()}});
  // With Administrator listed first and selected by default, the default copy names Administrator.
  TfrmWizard &w = Open({"Administrator", "Tom"});
  GoTo(TfrmWizard::PageFinish, "Ann Lee");
  std::vector<std::string> expected = {
      "  User Information:",
      "       Name:  Ann Lee",
      "       Icon File:  " + TestFolder() + "UserIcon\\b.ico",
      " ",
      "  Hidden Drives:  [None]",
      " ",
      "  Windows Restrictions:",
      "       [None]",
      " ",
      "  The user may run any program.",
      " ",
      "  Program Folder",
      "       A new Program Folder will be created by copying",
      "       the contents of Administrator's Program Folder"};
  EXPECT_EQ(expected, w.SummaryLines());
  std::string text;
  // The memo holds the same lines joined by "\r\n", with none after the last.
  for (auto &l : expected) text += (text.empty() ? "" : "\r\n") + l;
  EXPECT_EQ(text, w.memoSummary.Text());
}

TEST_F(WizardTest, TheSummaryFollowsEachChoice) {
  struct TCase {
    const char *what;
    std::function<void(WizardTest &, TfrmWizard &)> choose;
    // Each case compares only its slice of the summary, starting at this index.
    size_t from;                       // the first line compared
    std::vector<std::string> expected; // lines from there on
  };
  std::vector<TCase> cases = {
      {"drives A, C and D", [](WizardTest &t, TfrmWizard &) { t.SelectDrives("ACD"); }, 4,
       {"  Hidden Drives:  A:, C:, D:"}},
      {"restrictions",
       [](WizardTest &, TfrmWizard &w) {
         // Pressed in one order but listed in the summary in a fixed order: Run, then single-mode
         // MS-DOS, then system settings.
         for (TCheckBox *b : {&w.chkRestrictSystem, &w.chkNoRun, &w.chkNoSDOM}) Press(*b);
       },
       7,
       {"       +  Disable 'Run' Command on Start Menu",
        "       +  Disable Single-Mode MS-DOS Applications",
        "       +  Disable System Configuration Settings in Control Panel", " "}},
      {"only listed programs",
       [](WizardTest &, TfrmWizard &w) {
         Press(w.chkRunListed);
         w.AddAllowedApp("calc.exe", "C:\\calc.exe", true);
       },
       9,
       {"  The user may only run these programs:", "       +  calc.exe", " ", "  Program Folder",
        "       A Program Folder with the allowed applications will be created"}},
      {"empty folder", [](WizardTest &, TfrmWizard &w) { Press(w.btnEmptyStartMenu); }, 12,
       {"       An empty Program Folder will be created"}},
      {"copy of Tom",
       [](WizardTest &t, TfrmWizard &w) { w.lstviewUsers.SetSelected(t.UserItem("Tom")); }, 12,
       {"       A new Program Folder will be created by copying",
        "       the contents of Tom's Program Folder"}},
      {"share with Tom",
       [](WizardTest &t, TfrmWizard &w) {
         Press(w.btnShareStartMenu);
         w.lstviewUsers.SetSelected(t.UserItem("Tom"));
       },
       12, {"       The user will share a Program Folder with Tom"}},
      {"copy of nobody", [](WizardTest &, TfrmWizard &w) { w.lstviewUsers.SetSelected(-1); }, 12,
       {"       A new Program Folder will be created by copying",
        "       the contents of  's Program Folder"}},
      {"share with nobody",
       [](WizardTest &, TfrmWizard &w) {
         Press(w.btnShareStartMenu);
         w.lstviewUsers.SetSelected(-1);
       },
       12, {"       The user will share a Program Folder with  "}},
  };
  for (TCase &c : cases) {
    SCOPED_TRACE(c.what);
    TfrmWizard &w = Open();
    w.txtName.SetText("Ann");
    c.choose(*this, w);
    GoTo(TfrmWizard::PageFinish);
    std::vector<std::string> lines = w.SummaryLines();
    // Makes sure the slice below cannot run past the end of the summary.
    ASSERT_GE(lines.size(), c.from + c.expected.size());
    EXPECT_EQ(c.expected, std::vector<std::string>(lines.begin() + static_cast<long>(c.from),
                                                    lines.begin() + static_cast<long>(c.from + c.expected.size())));
    wizard.reset();
  }
}
