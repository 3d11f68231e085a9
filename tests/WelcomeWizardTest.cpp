// The first run: the welcome wizard's pages, buttons, name check and icon
// choice, and the set-up behind it through the console's start-up: what a
// finished set-up writes, what a cancelled one leaves, and a failing write.
#include "IconChoice.h"
#include "Lockdown.h"
#include "MainWindowFixture.h"
#include "WelcomeWizard.h"
#include "WelcomeWizardRes.h"

#include <aclapi.h>

namespace {
const char kNoName[] = "You must enter a user name";
const char kNotAnIcon[] = "The selected file is not an icon file";
const char kLogonKey[] = "Network\\Logon";
const char kUpdateKey[] = "System\\CurrentControlSet\\control\\Update";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

void Click(const TControl &c) { SendMessageA(c.Handle, BM_CLICK, 0, 0); }
int DefaultId(const TForm &f) { return LOWORD(SendMessageA(f.Handle, DM_GETDEFID, 0, 0)); }
std::string StringValue(HKEY root, const std::string &key, const char *name) {
  DWORD type;
  std::string data;
  GetRawValue(root, key, name, type, data);
  return type == REG_SZ ? data : "<" + std::to_string(type) + ">";
}
// The machine values that the lockdown switch and the first run touch (the
// keys themselves may be created by reading them).
std::string MachineValues() {
  std::istringstream in(DumpKey(HKEY_LOCAL_MACHINE, kLogonKey) +
                        DumpKey(HKEY_LOCAL_MACHINE, kUpdateKey) +
                        DumpKey(HKEY_LOCAL_MACHINE, kRunKey));
  std::string values;
  for (std::string l; std::getline(in, l);)
    if (l.find('"') != std::string::npos) values += l + "\n";
  return values;
}

// The icon folder beside the program, made afresh with these files (true:
// a real icon, false: bytes that are no picture); none: no folder at all.
void MakeIconFolder(std::initializer_list<std::pair<const char *, bool>> files, bool folder = true) {
  RemoveTree(UserIconFolder());
  if (!folder) return;
  CreateDirectoryA(UserIconFolder().c_str(), nullptr);
  for (auto &f : files) {
    std::string path = UserIconFolder() + "\\" + f.first;
    if (f.second)
      CopyFileA((TestFolder() + "default.ico").c_str(), path.c_str(), FALSE);
    else
      WriteFileBytes(path, "this is no icon");
  }
}

// The wizard on its own, over a policy file with one user.
class WelcomeWizardTest : public TMainWindowFixture<TfrmMain> {
protected:
  void SetUp() override {
    TMainWindowFixture::SetUp();
    ASSERT_TRUE(LoadPolicyFile());
    Users = std::make_unique<TUsers>();
    Users->AddUser("Zoe");
  }
  void TearDown() override {
    wizard.reset();
    Users.reset();
    TMainWindowFixture::TearDown();
  }
  TfrmWelcomeWizard &Open() {
    wizard = std::make_unique<TfrmWelcomeWizard>(nullptr);
    wizard->Create();
    wizard->Show();
    return *wizard;
  }
  int Page() const { return wizard->PageControl1.ActivePage(); }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> r;
    for (auto &b : dialogs.boxes) r.push_back(b.text);
    return r;
  }
  int Index(const std::string &caption) const {
    for (int i = 0; i < wizard->lstviewIcons.Count(); ++i)
      if (wizard->lstviewIcons.ItemCaption(i) == caption) return i;
    return -1;
  }

  std::unique_ptr<TfrmWelcomeWizard> wizard;
  TRecordingDialogs dialogs;
};

TEST_F(WelcomeWizardTest, NextBackAndFinishFollowThePagesAndTheDefaultButtonMovesToFinish) {
  TfrmWelcomeWizard &w = Open();
  EXPECT_EQ("Welcome Wizard", w.Caption());
  EXPECT_EQ("Welcome to Quorvane!", w.lblTitle.Caption());
  EXPECT_EQ(4, w.PageControl1.PageCount());
  w.txtName.SetText("Ann");
  struct {
    const char *action; // what is pressed before the state is looked at
    int page;
    bool finish, next, back;
    int defaultId;
  } steps[] = {
      {"open", TfrmWelcomeWizard::TabSheet1, false, true, false, IDC_WW_NEXT},
      {"next", TfrmWelcomeWizard::PageName, false, true, true, IDC_WW_NEXT},
      {"next", TfrmWelcomeWizard::TabSheet3, false, true, true, IDC_WW_NEXT},
      {"next", TfrmWelcomeWizard::TabSheet4, true, false, true, IDC_WW_FINISH},
      {"next", TfrmWelcomeWizard::TabSheet4, true, false, true, IDC_WW_FINISH}, // Next is off
      // Enter presses Next again: Finish is off.
      {"back", TfrmWelcomeWizard::TabSheet3, false, true, true, IDC_WW_NEXT},
      {"next", TfrmWelcomeWizard::TabSheet4, true, false, true, IDC_WW_FINISH},
      {"back", TfrmWelcomeWizard::TabSheet3, false, true, true, IDC_WW_NEXT},
      {"back", TfrmWelcomeWizard::PageName, false, true, true, IDC_WW_NEXT},
      {"back", TfrmWelcomeWizard::TabSheet1, false, true, false, IDC_WW_NEXT},
      {"back", TfrmWelcomeWizard::TabSheet1, false, true, false, IDC_WW_NEXT}, // Back is off
  };
  int n = 0;
  for (auto &s : steps) {
    SCOPED_TRACE(std::to_string(n++) + " " + s.action);
    if (std::string(s.action) == "next") Click(w.cmdNext);
    if (std::string(s.action) == "back") Click(w.cmdBack);
    EXPECT_EQ(s.page, Page());
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(i == s.page, IsWindowVisible(w.PageControl1.Page(i).Handle) != FALSE) << i;
    EXPECT_EQ(s.finish, w.cmdFinish.Enabled());
    EXPECT_EQ(s.next, w.cmdNext.Enabled());
    EXPECT_EQ(s.back, w.cmdBack.Enabled());
    EXPECT_TRUE(w.cmdCancel.Enabled());
    EXPECT_EQ(s.defaultId, DefaultId(w));
    // The keyboard never stays on a button that was switched off.
    EXPECT_TRUE(GetFocus() == nullptr || IsWindowEnabled(GetFocus()));
  }
  EXPECT_TRUE(dialogs.boxes.empty());
  // Reaching the name page puts the cursor into the name.
  Click(w.cmdNext);
  EXPECT_EQ(w.txtName.Handle, GetFocus());
}

// The wizard with the keyboard alone: each page change puts the focus on the
// new page's first control (or the default button where a page has none), so
// that no key reaches a hidden page; Tab runs left to right; Enter on the last
// page finishes.
TEST_F(WelcomeWizardTest, TheKeyboardFollowsEveryPageChangeAndTabRunsAsTheButtonsStand) {
  MakeIconFolder({{"a.ico", true}, {"b.ico", true}});
  TfrmWelcomeWizard &w = Open();
  SetForegroundWindow(w.Handle);
  SetFocus(w.cmdNext.Handle);
  auto focusIs = [&](HWND expected, const char *what) {
    EXPECT_EQ(expected, GetFocus()) << what;
    EXPECT_TRUE(IsWindowVisible(GetFocus()) && IsWindowEnabled(GetFocus())) << what;
  };
  // Tab from the focus round the window: the controls it reaches.
  auto tabRound = [&](int steps) {
    std::vector<HWND> seen;
    for (int i = 0; i < steps; ++i) {
      TypeKey(VK_TAB);
      seen.push_back(GetFocus());
    }
    return seen;
  };
  TypeKey(VK_RETURN);
  ASSERT_EQ(TfrmWelcomeWizard::PageName, Page());
  focusIs(w.txtName.Handle, "name page");
  EXPECT_EQ((std::vector<HWND>{w.cmdBack.Handle, w.cmdNext.Handle, w.cmdCancel.Handle,
                               w.cmdHelp.Handle, w.txtName.Handle}),
            tabRound(5));
  SendMessageA(w.txtName.Handle, WM_CHAR, 'A', 1);
  EXPECT_EQ("A", w.txtName.Text());
  TypeKey(VK_RETURN);
  ASSERT_EQ(TfrmWelcomeWizard::TabSheet3, Page());
  focusIs(w.lstviewIcons.Handle, "icon page");
  // Keys typed now reach the icons, not the hidden name.
  int icon = w.lstviewIcons.Selected();
  TypeKey(VK_RIGHT);
  SendMessageA(GetFocus(), WM_CHAR, 'X', 1);
  EXPECT_EQ("A", w.txtName.Text());
  EXPECT_NE(icon, w.lstviewIcons.Selected());
  icon = w.lstviewIcons.Selected();
  TypeKey(VK_RETURN);
  ASSERT_EQ(TfrmWelcomeWizard::TabSheet4, Page());
  focusIs(w.cmdFinish.Handle, "finish page");
  TypeKey(VK_LEFT);
  EXPECT_EQ(icon, w.lstviewIcons.Selected()) << "an arrow on a hidden page";
  // Back the same way.
  Click(w.cmdBack);
  focusIs(w.lstviewIcons.Handle, "icon page again");
  Click(w.cmdBack);
  focusIs(w.txtName.Handle, "name page again");
  Click(w.cmdBack);
  focusIs(w.cmdNext.Handle, "welcome page");
  for (int i = 0; i < 3; ++i) TypeKey(VK_RETURN);
  ASSERT_EQ(TfrmWelcomeWizard::TabSheet4, Page());
  focusIs(w.cmdFinish.Handle, "finish page again");
  TypeKey(VK_RETURN);
  EXPECT_EQ(mrOk, w.ModalResult());
  EXPECT_EQ("A", w.UserName());
  EXPECT_TRUE(dialogs.boxes.empty());
}

// The wizard has no topics of its own: Help and F1 open the help file's
// contents.
TEST_F(WelcomeWizardTest, HelpAndF1OpenTheHelpFilesContents) {
  app->HelpFile = TestFolder() + "quorv.hlp";
  TfrmWelcomeWizard &w = Open();
  Click(w.cmdNext);
  ASSERT_EQ(TfrmWelcomeWizard::PageName, Page());
  Click(w.cmdHelp);
  SetFocus(w.txtName.Handle);
  PostMessageA(w.txtName.Handle, kKeyF1, 0, 0);
  app->ProcessMessages();
  ASSERT_EQ(2u, dialogs.helps.size());
  for (auto &h : dialogs.helps) {
    EXPECT_EQ(TestFolder() + "quorv.hlp", h.file);
    EXPECT_EQ(static_cast<UINT>(HELP_CONTENTS), h.command);
  }
}

TEST_F(WelcomeWizardTest, NamesThatCannotBeUsersAreRefusedAtNextWithTheRulesOfAddingAUser) {
  Users->AddUser("Zo\xeb");
  TfrmWelcomeWizard &w = Open();
  Click(w.cmdNext);
  ASSERT_EQ(TfrmWelcomeWizard::PageName, Page());
  struct {
    std::string name;
    bool taken;
  } cases[] = {
      {"", false},      {"   ", false},  {"\t \r\n", false}, {" Ann", false},
      {"Ann ", false},  {"Ann.", false}, {"a\\b", false},    {"a:b", false},
      {"q?", false},    {"CON", false},  {"lpt1", false},    {"zOE", false}, // Zoe is listed
      {"ZO\xcb", false}, // so is Zo\xeb, whose key the registry gives this name
      {"carol ", false}, {std::string(172, 'a'), false}, {std::string(300, 'a'), false},
      {"Ann Lee", true}, {"a.b", true},
  };
  for (auto &c : cases) {
    SCOPED_TRACE("[" + c.name + "]");
    // Back to the name page, as an administrator who mends the name would.
    while (Page() > TfrmWelcomeWizard::PageName) Click(w.cmdBack);
    w.txtName.SetText(c.name);
    dialogs.boxes.clear();
    Click(w.cmdNext);
    if (c.taken) {
      EXPECT_EQ(TfrmWelcomeWizard::TabSheet3, Page());
      EXPECT_TRUE(dialogs.boxes.empty());
      continue;
    }
    EXPECT_EQ(TfrmWelcomeWizard::PageName, Page());
    EXPECT_EQ(w.txtName.Handle, GetFocus());
    ASSERT_EQ(1u, dialogs.boxes.size());
    EXPECT_EQ("Quorvane", dialogs.boxes[0].caption);
    if (Trim(c.name).empty()) {
      EXPECT_EQ(kNoName, dialogs.boxes[0].text);
    } else {
      // The very words that adding the user would raise.
      std::string raised;
      try {
        Users->AddUser(c.name);
      } catch (const Exception &e) {
        raised = e.what();
      }
      EXPECT_FALSE(raised.empty());
      EXPECT_EQ(raised, dialogs.boxes[0].text);
    }
    EXPECT_EQ(c.name, w.txtName.Text()); // the text stays for mending
  }
  EXPECT_EQ(2, Users->Count());
}

TEST_F(WelcomeWizardTest, TheFirstIconIsTakenWhenTheWizardOpensAndABadOneWarnsOnce) {
  struct {
    const char *what;
    bool folder;
    std::initializer_list<std::pair<const char *, bool>> files;
    int warnings;      // at opening
    const char *taken; // IconFile then ("" for none)
  } cases[] = {
      {"no icon folder", false, {}, 0, ""},
      {"an empty folder", true, {}, 0, ""},
      {"the first file is no picture", true, {{"broken.ico", false}, {"good.ico", true}}, 1, ""},
      {"the first file is an icon", true, {{"alpha.ico", true}, {"broken.ico", false}}, 0,
       "alpha.ico"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    MakeIconFolder(c.files, c.folder);
    dialogs.boxes.clear();
    TfrmWelcomeWizard &w = Open();
    EXPECT_EQ(static_cast<int>(c.files.size()), w.lstviewIcons.Count());
    if (c.files.size()) {
      ASSERT_EQ(c.files.begin()->first, w.lstviewIcons.ItemCaption(0));
    }
    ASSERT_EQ(static_cast<size_t>(c.warnings), dialogs.boxes.size());
    for (auto &b : dialogs.boxes) {
      EXPECT_EQ(kNotAnIcon, b.text);
      EXPECT_EQ("Warning", b.caption);
      EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), b.flags & MB_ICONMASK);
    }
    std::string expected = *c.taken ? UserIconFolder() + "\\" + c.taken : "";
    EXPECT_EQ(expected, w.IconFile());
    EXPECT_EQ(expected.empty(), w.imgUserIcon.Picture.Empty());
  }
}

TEST_F(WelcomeWizardTest, AFileThatIsNoPictureKeepsTheIconChosenBefore) {
  MakeIconFolder({{"alpha.ico", true}, {"broken.ico", false}, {"good.ico", true}});
  TfrmWelcomeWizard &w = Open();
  const std::string alpha = UserIconFolder() + "\\alpha.ico", good = UserIconFolder() + "\\good.ico";
  ASSERT_EQ(alpha, w.IconFile());
  ASSERT_TRUE(dialogs.boxes.empty());

  struct {
    const char *what;
    int select;       // -1: none selected
    size_t warnings;  // boxes so far
    std::string icon; // IconFile afterwards
  } steps[] = {
      {"a file that is no picture", Index("broken.ico"), 1, alpha},
      {"the same again", Index("broken.ico"), 1, alpha},
      {"nothing", -1, 1, alpha},
      {"the bad file chosen anew", Index("broken.ico"), 2, alpha},
      {"another icon", Index("good.ico"), 2, good},
  };
  for (auto &s : steps) {
    SCOPED_TRACE(s.what);
    w.lstviewIcons.SetSelected(s.select);
    EXPECT_EQ(s.warnings, dialogs.boxes.size());
    EXPECT_EQ(s.icon, w.IconFile());
    EXPECT_EQ(TPicture::pkIcon, w.imgUserIcon.Picture.Kind());
  }
  for (const std::string &t : BoxTexts()) EXPECT_EQ(kNotAnIcon, t);
}

TEST_F(WelcomeWizardTest, BrowseOffersIconFilesAndTakesAGoodOneOnly) {
  MakeIconFolder({{"alpha.ico", true}});
  const std::string elsewhere = WindowsDirectory() + "mine.ico", bad = WindowsDirectory() + "bad.ico";
  CopyFileA((TestFolder() + "default.ico").c_str(), elsewhere.c_str(), FALSE);
  WriteFileBytes(bad, "no icon");
  TfrmWelcomeWizard &w = Open();
  Click(w.cmdNext);
  w.txtName.SetText("Ann");
  Click(w.cmdNext);
  ASSERT_EQ(TfrmWelcomeWizard::TabSheet3, Page());
  EXPECT_FALSE(GetWindowLongA(w.cmdBrowseIcon.Handle, GWL_STYLE) & WS_TABSTOP);

  struct {
    const char *what;
    std::string file; // "": the dialog is cancelled
    size_t warnings;
    std::string icon;
  } steps[] = {
      {"cancelled", "", 0, UserIconFolder() + "\\alpha.ico"},
      {"an icon in another folder", elsewhere, 0, elsewhere},
      {"a file that is no picture", bad, 1, elsewhere},
  };
  for (auto &s : steps) {
    SCOPED_TRACE(s.what);
    dialogs.files = {s.file};
    Click(w.cmdBrowseIcon);
    EXPECT_EQ(s.warnings, dialogs.boxes.size());
    EXPECT_EQ(s.icon, w.IconFile());
    EXPECT_EQ(TPicture::pkIcon, w.imgUserIcon.Picture.Kind());
  }
  ASSERT_EQ(3u, dialogs.fileBoxes.size());
  for (auto &b : dialogs.fileBoxes) EXPECT_EQ("Icon files(*.ico)|*.ICO", b.filter);
  // The list's icon is taken again when its selection changes.
  w.lstviewIcons.SetSelected(-1);
  w.lstviewIcons.SetSelected(0);
  EXPECT_EQ(UserIconFolder() + "\\alpha.ico", w.IconFile());
}

// Runs a script on the welcome wizard once it shows, inside its modal loop.
class TWizardScript {
public:
  explicit TWizardScript(std::function<void(TfrmWelcomeWizard &)> script)
      : script_(std::move(script)) {
    active_ = this;
    timer_ = SetTimer(nullptr, 0, 30, Tick);
  }
  ~TWizardScript() {
    KillTimer(nullptr, timer_);
    active_ = nullptr;
  }
  bool ran = false;

private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (!active_ || active_->ran) return;
    HWND w = FindWindowA("#32770", "Welcome Wizard");
    if (!w || !IsWindowVisible(w)) return;
    auto *wizard = dynamic_cast<TfrmWelcomeWizard *>(
        reinterpret_cast<TForm *>(GetWindowLongPtrA(w, DWLP_USER)));
    if (!wizard) return;
    active_->ran = true;
    active_->script_(*wizard);
  }
  std::function<void(TfrmWelcomeWizard &)> script_;
  UINT_PTR timer_;
  static TWizardScript *active_;
};
TWizardScript *TWizardScript::active_ = nullptr;

enum TLock { On, OffAnotherFile, OffNothing };
struct TCancelCase {
  const char *what;
  int page;  // where the wizard is left
  int press; // IDCANCEL (its button), VK_ESCAPE or SC_CLOSE (the close box)
  TLock lock;
};

// The wizard through the console's start-up on a policy file with no user.
class FirstRunTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    MakeIconFolder({{"alpha.ico", true}, {"broken.ico", false}});
  }
  TfrmMain &StartWith(std::function<void(TfrmWelcomeWizard &)> script) {
    TWizardScript run(std::move(script));
    TfrmMain &f = Start([](TfrmMain &m) { m.FirstRunSetup = FirstRunSetup; });
    EXPECT_TRUE(run.ran);
    return f;
  }
  // Name typed, the icon list's alpha and then its broken file chosen, Finish
  // (with beforeFinish run just before it).
  static void Complete(TfrmWelcomeWizard &w, const std::string &name,
                       const std::function<void()> &beforeFinish = nullptr) {
    Click(w.cmdNext);
    w.txtName.SetText(name);
    Click(w.cmdNext);
    w.lstviewIcons.SetSelected(1);
    Click(w.cmdNext);
    if (beforeFinish) beforeFinish();
    Click(w.cmdFinish);
  }
  void Cancel(std::initializer_list<TCancelCase> cases);
  // Closes the console without ending this thread's message loops: the next
  // case runs a modal wizard again.
  void CloseConsole() {
    app->MainForm = nullptr;
    form->Close();
    form.reset();
  }
  static void SetShellFolder(const char *name, const std::string &path) {
    SetRawValue(HKEY_CURRENT_USER, kShellFolders, name, REG_SZ, path);
  }
  static void DeleteShellFolder(const char *name) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_ALL_ACCESS, &k) == ERROR_SUCCESS) {
      RegDeleteValueA(k, name);
      RegCloseKey(k);
    }
  }
  static std::string UserFolderValue(const std::string &user, const char *name) {
    return StringValue(HKEY_LOCAL_MACHINE,
                       UserKey(user) + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                       name);
  }
};

TEST_F(FirstRunTest, AFinishedSetUpMakesTheAdministratorAnUnrestrictedFirstUserAndSwitchesOn) {
  struct {
    const char *what;
    bool folders; // the logged-on user's Shell Folders values exist
  } cases[] = {{"with the shell folders", true}, {"without them", false}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string typed = c.folders ? "Ann Lee" : "Bob";
    const char *folderNames[] = {"Programs", "Start Menu", "Desktop", "Favorites", "Recent"};
    // Set just before Finish: the shell writes its own values when it starts.
    auto folders = [&] {
      for (const char *f : folderNames) {
        if (c.folders)
          SetShellFolder(f, std::string(" C:\\Mine\\") + f + "\t");
        else
          DeleteShellFolder(f);
      }
    };
    TfrmMain &f = StartWith([&](TfrmWelcomeWizard &w) { Complete(w, typed, folders); });
    ASSERT_FALSE(QuitRequested);
    ASSERT_EQ(1, f.lvUsers.Count());
    EXPECT_EQ(typed, f.lvUsers.ItemCaption(0));
    ASSERT_EQ(1u, dialogs.boxes.size());
    EXPECT_EQ(kNotAnIcon, dialogs.boxes[0].text);
    TUser &u = *Users->FindUser(typed);
    ASSERT_EQ(typed, u.Name);
    // The icon chosen before the file that was no picture.
    EXPECT_EQ(UserIconFolder() + "\\alpha.ico", u.GetIconFile());
    for (const char *fn : folderNames) {
      SCOPED_TRACE(fn);
      bool removed = !c.folders && (std::string(fn) == "Start Menu" || std::string(fn) == "Recent");
      EXPECT_EQ(removed ? "<0>" : c.folders ? std::string("C:\\Mine\\") + fn : "",
                UserFolderValue(typed, fn));
    }
    TStringList apps;
    u.GetAllowedApps(apps);
    std::vector<std::string> listed;
    for (int i = 0; i < apps.Count(); ++i) {
      listed.push_back(apps[i]);
      delete apps.Objects(i);
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ((std::vector<std::string>{"quorv.exe", "qvtray.exe"}), listed);
    for (auto get : {&TUser::GetRestrictRun, &TUser::GetNoRun, &TUser::GetNoFind,
                     &TUser::GetNoDesktop, &TUser::GetNoSetFolders, &TUser::GetDisableRegistryTools,
                     &TUser::GetNoDOS, &TUser::GetNoRealMode, &TUser::GetNoConfigure,
                     &TUser::GetNoDispSettingsPage, &TUser::GetNoPrinterChanges,
                     &TUser::GetNoSystemPages, &TUser::GetNoNetSetup, &TUser::GetNoPasswordPages})
      EXPECT_EQ(0, (u.*get)());
    // Written as 0, not just missing; the drives are not written at all.
    for (const char *v : {"RestrictRun", "NoRun", "NoSetTaskbar", "NoDeletePrinter"})
      EXPECT_EQ(0u, GetDword(typed, kExplorer, v)) << v;
    EXPECT_EQ(0xFFFFFFFFu, GetDword(typed, kExplorer, "NoDrives"));

    EXPECT_EQ(0, GetStartupMode());
    const std::string tray = "\"" + TestFolder() + "QVTray.exe\"";
    EXPECT_EQ(tray, StringValue(HKEY_LOCAL_MACHINE, kRunKey, "QVTray"));
    EXPECT_EQ(tray, StringValue(HKEY_LOCAL_MACHINE,
                                HiveKeyName + "\\Computers\\.default\\" + kRunKey, "QVTray"));
    EXPECT_EQ(typed, StringValue(HKEY_LOCAL_MACHINE, kLogonKey, "username"));
    EXPECT_EQ(kSwitchOnText, f.lblOnOff.Caption());

    // The next case starts with no user again.
    CloseConsole();
    dialogs.boxes.clear();
    ASSERT_TRUE(DeleteFileA(PolicyFileName.c_str()));
  }
}

// Cancel on any page: nothing is created, a lockdown that was on is switched
// off, and a machine whose lockdown was off keeps its values exactly.
void FirstRunTest::Cancel(std::initializer_list<TCancelCase> cases) {
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The machine as it was before the console started.
    for (const char *key : {kLogonKey, kUpdateKey}) RegDeleteTreeA(HKEY_LOCAL_MACHINE, key);
    HKEY run;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr);
    RegDeleteValueA(run, "QVTray");
    RegCloseKey(run);
    if (c.lock == On) {
      ASSERT_TRUE(LoadPolicyFile());
      TurnOn();
      SetNextLogonName("Someone");
      ASSERT_TRUE(UnloadPolicyFile());
      ASSERT_EQ(0, GetStartupMode());
    } else if (c.lock == OffAnotherFile) {
      // A machine that uses Windows user profiles and a policy file of its own.
      DWORD one = 1, two = 2;
      SetRawValue(HKEY_LOCAL_MACHINE, kLogonKey, "UserProfiles", REG_DWORD, std::string(reinterpret_cast<char *>(&one), 4));
      SetRawValue(HKEY_LOCAL_MACHINE, kLogonKey, "username", REG_SZ, "Office");
      SetRawValue(HKEY_LOCAL_MACHINE, kUpdateKey, "NetworkPath", REG_SZ, "\\\\server\\policies\\config.pol");
      SetRawValue(HKEY_LOCAL_MACHINE, kUpdateKey, "UpdateMode", REG_DWORD, std::string(reinterpret_cast<char *>(&two), 4));
      SetRawValue(HKEY_LOCAL_MACHINE, kRunKey, "QVTray", REG_SZ, "kept");
      ASSERT_EQ(2, GetStartupMode());
    }
    std::string machine = MachineValues();

    TfrmMain &f = StartWith([&](TfrmWelcomeWizard &w) {
      w.txtName.SetText("Ann");
      while (w.PageControl1.ActivePage() < c.page) Click(w.cmdNext);
      if (c.press == IDCANCEL) {
        Click(w.cmdCancel);
      } else if (c.press == SC_CLOSE) {
        PostMessageA(w.Handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else {
        // The key reaches the wizard through its message loop, as a typed one does.
        HWND target = GetFocus() ? GetFocus() : w.Handle;
        PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageA(target, WM_KEYUP, VK_ESCAPE, 0xC0000001);
      }
    });
    EXPECT_TRUE(QuitRequested);
    EXPECT_EQ(0, Users->Count());
    EXPECT_EQ(0, f.lvUsers.Count());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(FolderExists(WindowsDirectory() + "Profiles\\Ann"));
    if (c.lock == On) {
      EXPECT_EQ(1, GetStartupMode());
      EXPECT_EQ("<0>", StringValue(HKEY_LOCAL_MACHINE, kLogonKey, "username"));
      EXPECT_EQ("<0>", StringValue(HKEY_LOCAL_MACHINE, kRunKey, "QVTray"));
    } else {
      EXPECT_EQ(machine, MachineValues());
    }
    CloseConsole();
    DeleteFileA(PolicyFileName.c_str());
  }
}

TEST_F(FirstRunTest, CancelOnAnyPageSwitchesOffALockdownThatWasOn) {
  Cancel({
      {"welcome page", TfrmWelcomeWizard::TabSheet1, IDCANCEL, On},
      {"name page", TfrmWelcomeWizard::PageName, IDCANCEL, On},
      {"icon page", TfrmWelcomeWizard::TabSheet3, IDCANCEL, On},
      {"finish page", TfrmWelcomeWizard::TabSheet4, IDCANCEL, On},
      {"Esc on the name page", TfrmWelcomeWizard::PageName, VK_ESCAPE, On},
      {"the close box on the finish page", TfrmWelcomeWizard::TabSheet4, SC_CLOSE, On},
  });
}

TEST_F(FirstRunTest, CancelOnAnyPageLeavesTheMachinesOwnValuesWhenTheLockdownWasOff) {
  Cancel({
      {"welcome page, another policy file", TfrmWelcomeWizard::TabSheet1, IDCANCEL, OffAnotherFile},
      {"name page, another policy file", TfrmWelcomeWizard::PageName, IDCANCEL, OffAnotherFile},
      {"icon page, another policy file", TfrmWelcomeWizard::TabSheet3, IDCANCEL, OffAnotherFile},
      {"finish page, another policy file", TfrmWelcomeWizard::TabSheet4, IDCANCEL, OffAnotherFile},
      {"finish page, nothing set", TfrmWelcomeWizard::TabSheet4, IDCANCEL, OffNothing},
      {"Esc on the icon page", TfrmWelcomeWizard::TabSheet3, VK_ESCAPE, OffAnotherFile},
      {"the close box on the welcome page", TfrmWelcomeWizard::TabSheet1, SC_CLOSE, OffAnotherFile},
  });
}

// Leaves key readable but refuses every write into it, as a locked-down
// machine's registry may.
bool RefuseWrites(HKEY root, const std::string &key) {
  HKEY k;
  if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr))
    return false;
  EXPLICIT_ACCESS_A allow{};
  allow.grfAccessPermissions = KEY_READ;
  allow.grfAccessMode = SET_ACCESS;
  allow.grfInheritance = NO_INHERITANCE;
  allow.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  allow.Trustee.ptstrName = const_cast<char *>("EVERYONE");
  PACL acl = nullptr;
  bool ok = SetEntriesInAclA(1, &allow, nullptr, &acl) == ERROR_SUCCESS &&
            SetSecurityInfo(k, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, acl, nullptr) == ERROR_SUCCESS;
  if (acl) LocalFree(acl);
  RegCloseKey(k);
  HKEY w;
  bool refused = RegOpenKeyExA(root, key.c_str(), 0, KEY_SET_VALUE, &w) != ERROR_SUCCESS;
  if (!refused) RegCloseKey(w);
  return ok && refused;
}

TEST_F(FirstRunTest, AWriteRefusedAfterTheWizardIsSaidAndTheLockdownStaysOff) {
  ASSERT_TRUE(RefuseWrites(HKEY_LOCAL_MACHINE, kLogonKey));
  TfrmMain &f = StartWith([](TfrmWelcomeWizard &w) { Complete(w, "Ann"); });
  EXPECT_TRUE(QuitRequested);
  ASSERT_EQ(2u, dialogs.boxes.size()); // the icon's warning, then the failure
  const auto &box = dialogs.boxes[1];
  EXPECT_EQ("Quorvane", box.caption);
  EXPECT_TRUE(box.flags & MB_ICONERROR);
  EXPECT_NE(std::string::npos, box.text.find("could not finish setting up the user \"Ann\"")) << box.text;
  EXPECT_NE(std::string::npos, box.text.find("'username'")) << box.text;
  EXPECT_NE(std::string::npos, box.text.find("not been switched on")) << box.text;
  // What was written before the refused write stays; nothing after it ran.
  ASSERT_NE(nullptr, Users->FindUser("Ann"));
  EXPECT_EQ(0u, GetDword("Ann", kExplorer, "NoRun"));
  EXPECT_NE(0, GetStartupMode());
  EXPECT_EQ("<0>", StringValue(HKEY_LOCAL_MACHINE, kRunKey, "QVTray"));
  EXPECT_EQ("<0>", StringValue(HKEY_LOCAL_MACHINE, kUpdateKey, "NetworkPath"));
  // The console closes and keeps it in the file, marked unfinished: the next
  // start names it for removal rather than taking it for a set-up first user.
  EXPECT_EQ(0, f.lvUsers.Count());
  CloseConsole();
  ASSERT_TRUE(LoadPolicyFile());
  {
    TUsers users;
    ASSERT_EQ(1, users.Count());
    EXPECT_EQ("Ann", users.Items(0).Name);
    EXPECT_EQ(UserIconFolder() + "\\alpha.ico", users.Items(0).GetIconFile());
    EXPECT_EQ("Ann", UserBeingCreated());
  }
  UnloadPolicyFile();
}
} // namespace
