// The new-user wizard's Finish: the user, its settings, its shell folders and
// its shortcuts, checked in the hive and on disk afterwards.
#include "WizardTestSupport.h"

#include "LinkReader.h"
#include "ShellDialogWatcher.h"

namespace {
// Under HKEY_LOCAL_MACHINE, the key whose values the wizard reads as the programs Windows starts.
// Tests seed it with SetRawValue before the wizard opens, and each entry shows up by its file name
// alone, so "C:\Tools\tool.exe -min" is expected back as "tool.exe".
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Read under a user's key, not the machine's: callers join it to UserKey(name). Its values are
// named "0", "1", "2" and so on, in list order.
const char kAllowed[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\RestrictRun";

// The result always ends in a backslash, so callers append a folder straight on, as in
// Profile(name) + "Desktop". The join assumes WindowsDirectory() already ends in one.
std::string Profile(const std::string &name) { return WindowsDirectory() + "Profiles\\" + name + "\\"; }

// Only REG_SZ data is returned as is. Any other type comes back as its number in angle brackets.
// Since type starts at 0, a value that GetRawValue leaves unread gives "<0>", and the program-list
// test relies on that to show that no sixth entry exists.
std::string StringValue(const std::string &key, const std::string &name) {
  DWORD type = 0;
  std::string data;
  GetRawValue(HKEY_LOCAL_MACHINE, key, name, type, data);
  return type == REG_SZ ? data : "<" + std::to_string(type) + ">";
}

// The names of the files in dir.
std::vector<std::string> FilesIn(const std::string &dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  // The \* pattern matches every entry, and directories (including . and ..) are dropped below. A
  // folder that cannot be opened gives an empty list, so an emptiness check also passes when the
  // folder is missing.
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  // This is a do/while because FindFirstFileA has already filled fd with the first entry, which
  // must be looked at before FindNextFileA overwrites it.
  do
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
  while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}
} // namespace

// The fixture adds a one-call Finish on top of WizardTest and keeps the captions of any shell
// windows that appeared during that Finish.
class FinishTest : public WizardTest {
protected:
  // Returns the path the wizard wrote for one shell folder under the user's kShellFolders key. A
  // missing or non-string value comes back in StringValue's "<type>" form, so a path comparison
  // fails visibly instead of matching an empty string.
  std::string Folder(const std::string &user, const char *name) {
    return StringValue(UserKey(user) + "\\" + kShellFolders, name);
  }
  // Finish with the console's users and the pages as set by choose.
  void FinishWith(const std::string &name, const std::function<void(TfrmWizard &)> &choose) {
    TfrmWizard &w = Open();
    // The name is set before choose runs, so a choose that walks pages itself (as the
    // unticked-shortcut case does) finds it already in place. GoTo then receives the same name.
    w.txtName.SetText(name);
    choose(w);
    GoTo(TfrmWizard::PageFinish, name);
    // The watcher is made only after the pages are walked, so shellDialogs holds just the shell
    // windows raised by Finish itself. The copy tests expect none, for example no prompt to
    // replace an existing file.
    TShellDialogWatcher watcher;
    Finish();
    shellDialogs = watcher.Captions();
    // A successful Finish must close the wizard with IDOK. The name-clash test expects the
    // opposite, which is why it drives Finish by hand instead of through this helper.
    EXPECT_TRUE(w.Closed());
    EXPECT_EQ(IDOK, w.ModalResult());
  }
  // Overwritten by every FinishWith, so a loop must check it before starting its next case.
  std::vector<std::string> shellDialogs;
};

TEST_F(FinishTest, EverySwitchIsWrittenAsOneOrZero) {
  // There are nineteen values against nine boxes, so some boxes govern several values. The test
  // fixes only that all of them read 1 when every box is pressed and 0 when none is.
  struct {
    std::string subkey, name;
  } values[] = {{kExplorer, "NoRun"},         {kExplorer, "NoFind"},
                {kExplorer, "NoSetFolders"},  {kExplorer, "NoSetTaskbar"},
                {kExplorer, "NoDesktop"},     {kSystem, "DisableRegistryTools"},
                {kDos, "Disabled"},           {kDos, "NoRealMode"},
                {kPreferences, "NoConfigure"}, {kSystem, "NoDispSettingsPage"},
                {kExplorer, "NoAddPrinter"},  {kExplorer, "NoDeletePrinter"},
                {kSystem, "NoDevMgrPage"},    {kSystem, "NoFileSysPage"},
                {kSystem, "NoVirtMemPage"},   {kNetwork, "NoNetSetup"},
                {kSystem, "NoProfilePage"},   {kSystem, "NoAdminPage"},
                {kExplorer, "RestrictRun"}};
  // on serves both as the expected DWORD and as the flag for pressing. Ann gets every box pressed
  // and expects 1; Bob gets none and expects 0. Distinct names keep the second Finish from
  // clashing with the user made by the first.
  for (DWORD on : {1u, 0u}) {
    std::string name = on ? "Ann" : "Bob";
    SCOPED_TRACE(name);
    FinishWith(name, [on](TfrmWizard &w) {
      for (TCheckBox *b : {&w.chkNoRun, &w.chkNoFind, &w.chkNoSettings, &w.chkNoDesktop,
                           &w.chkNoRegEdit, &w.chkNoDOS, &w.chkNoSDOM, &w.chkRestrictSystem,
                           &w.chkRunListed})
        if (on) Press(*b);
    });
    // This is compared as a DWORD, so "on" means exactly 1, not merely non-zero. GetDword takes
    // the user's name, so each round reads only its own user's values.
    for (auto &v : values) EXPECT_EQ(on, GetDword(name, v.subkey, v.name.c_str())) << v.name;
    ASSERT_NE(nullptr, Users->FindUser(name));
    // Releases the finished wizard so that the next round's FinishWith opens its own.
    wizard.reset();
  }
}

TEST_F(FinishTest, TheHiddenDrivesAreOneBitEachAndNoneIsWrittenAsZero) {
  // Each letter's bit is its distance from A. "AC" gives 1|4 = 5, and "DHR" gives bits 3, 7 and
  // 17: 8 + 128 + 131072 = 131208. An empty choice must be stored as 0.
  for (auto [name, letters, mask] : std::vector<std::tuple<const char *, const char *, DWORD>>{
           {"Ann", "AC", 5}, {"Bob", "", 0}, {"Cid", "DHR", 8 | 128 | (1u << 17)}}) {
    SCOPED_TRACE(name);
    // letters is a structured binding, which a C++17 lambda cannot capture, so the init-capture
    // copies it into a string. [&] brings in this, so SelectDrives can be called.
    FinishWith(name, [&, l = std::string(letters)](TfrmWizard &) { SelectDrives(l); });
    EXPECT_EQ(mask, GetDword(name, kExplorer, "NoDrives"));
    wizard.reset();
  }
}

TEST_F(FinishTest, TheProgramListEndsWithTheTwoProgramFilesAlsoWhenNotRestricted) {
  // The command carries an argument, so the first list entry checks that only the file name is
  // kept.
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, kRunKey, "A", REG_SZ, "C:\\Tools\\tool.exe -min"));
  FinishWith("Ann", [](TfrmWizard &w) {
    w.AddAllowedApp("calc.exe", "C:\\calc.exe", false);
    // The false argument asks for no shortcut. Shortcuts are covered by the restricted-user test.
    w.AddAllowedApp("Quorv.exe", "C:\\qv\\Quorv.exe", false);
  });
  // chkRunListed is never pressed, so RestrictRun is 0. The list must still be written in full,
  // which is the point of this test.
  EXPECT_EQ(0u, GetDword("Ann", kExplorer, "RestrictRun"));
  // Order: the Run-key entries, then the added programs in the order added, then the two program
  // files always appended. The user's own addition of one of those two is kept as well, so
  // duplicates are not merged.
  const char *expected[] = {"tool.exe", "calc.exe", "Quorv.exe", "Quorv.exe", "QVTray.exe"};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(expected[i], StringValue(UserKey("Ann") + "\\" + kAllowed, std::to_string(i)));
  // No entry "5": only five entries, numbered 0 to 4, are written.
  EXPECT_EQ("<0>", StringValue(UserKey("Ann") + "\\" + kAllowed, "5"));
}

TEST_F(FinishTest, EachProgramFolderChoiceGivesItsFoldersAndValues) {
  // Tom's folders, made afresh for each case.
  struct TCase {
    // The label for SCOPED_TRACE only.
    const char *what;
    // Tom's Start Menu and Programs folders, set on Tom before Finish. An empty srcStart means Tom
    // has no Start Menu folder at all.
    std::string srcStart, srcPrograms;
    std::function<void(WizardTest &, TfrmWizard &)> choose;
    std::string start, programs; // relative to the new profile, or absolute
    std::vector<std::string> copied; // files that must be in the new folders
    // Whether the one message about the selected user's Program Folder must appear. It is expected
    // only when no user is selected.
    bool notice;
  };
  // Copy is the page's default choice, so copying only needs the user selected.
  auto select = [](const char *user) {
    return [user](WizardTest &t, TfrmWizard &w) { w.lstviewUsers.SetSelected(t.UserItem(user)); };
  };
  auto share = [](const char *user) {
    return [user](WizardTest &t, TfrmWizard &w) {
      Press(w.btnShareStartMenu);
      // A null user clears the selection (-1), which the "nobody" cases use.
      w.lstviewUsers.SetSelected(user ? t.UserItem(user) : -1);
    };
  };
  // Where Tom's Programs lies inside his Start Menu, the copy keeps that relative place (Apps
  // stays Apps). Otherwise Programs becomes Start Menu\Programs. A trailing backslash must not
  // break the inside test. "C:\tom\Start" is a string prefix of "C:\tom\Start Menu2" but not its
  // parent, and the expected result treats it as elsewhere. Sharing uses Tom's own paths;
  // restriction overrides sharing.
  std::vector<TCase> cases = {
      {"restricted, whatever the buttons say", "C:\\tom\\Start Menu", "C:\\tom\\Start Menu\\Programs",
       [share](WizardTest &t, TfrmWizard &w) {
         share("Tom")(t, w);
         // Pressed after the share choice: restriction wins, so the user gets fresh folders in its
         // profile and nothing is copied.
         Press(w.chkRunListed);
       },
       "Start Menu", "Start Menu\\Programs", {}, false},
      {"empty", "C:\\tom\\Start Menu", "C:\\tom\\Start Menu\\Programs",
       [](WizardTest &, TfrmWizard &w) { Press(w.btnEmptyStartMenu); }, "Start Menu",
       "Start Menu\\Programs", {}, false},
      {"copy, Programs inside the Start Menu", "C:\\tom\\Start Menu", "C:\\tom\\Start Menu\\Apps",
       select("Tom"), "Start Menu", "Start Menu\\Apps", {"Start Menu\\menu.txt", "Start Menu\\Apps\\prog.txt"},
       false},
      {"copy, Start Menu ending in a backslash", "C:\\tom\\Start Menu\\", "C:\\tom\\Start Menu\\Programs",
       select("Tom"), "Start Menu", "Start Menu\\Programs",
       {"Start Menu\\menu.txt", "Start Menu\\Programs\\prog.txt"}, false},
      {"copy, Programs elsewhere", "C:\\tom\\Start Menu", "C:\\tom\\Progs", select("Tom"),
       "Start Menu", "Start Menu\\Programs", {"Start Menu\\menu.txt", "Start Menu\\Programs\\prog.txt"},
       false},
      {"copy, Programs beside a Start Menu of a longer name", "C:\\tom\\Start", "C:\\tom\\Start Menu2",
       select("Tom"), "Start Menu", "Start Menu\\Programs", {"Start Menu\\Programs\\prog.txt"}, false},
      {"copy of a user without a Start Menu", "", "C:\\tom\\Progs", select("Tom"), "Start Menu",
       "Start Menu\\Programs", {"Start Menu\\Programs\\prog.txt"}, false},
      {"share", "C:\\tom\\Start Menu", "C:\\tom\\Progs", share("Tom"), "C:\\tom\\Start Menu",
       "C:\\tom\\Progs", {}, false},
      {"copy of nobody", "C:\\tom\\Start Menu", "C:\\tom\\Progs",
       [](WizardTest &, TfrmWizard &w) { w.lstviewUsers.SetSelected(-1); }, "Start Menu",
       "Start Menu\\Programs", {}, true},
      {"share with nobody", "C:\\tom\\Start Menu", "C:\\tom\\Progs", share(nullptr), "Start Menu",
       "Start Menu\\Programs", {}, true},
  };
  int n = 0;
  for (TCase &c : cases) {
    SCOPED_TRACE(c.what);
    // A new name per case (New0, New1, and so on), so no Finish clashes with a user made earlier
    // in the loop.
    std::string name = "New" + std::to_string(n++);
    // Clears the previous case's files, so a leftover menu.txt or prog.txt cannot satisfy a later
    // case's checks.
    RemoveTree("C:\\tom");
    CreateDirectoryA("C:\\tom", nullptr);
    // srcStart is made before srcPrograms because CreateDirectoryA does not create parents, and
    // Programs often lies inside the Start Menu.
    for (const std::string &dir : {c.srcStart, c.srcPrograms})
      if (!dir.empty()) CreateDirectoryA(dir.c_str(), nullptr);
    // AddBackslash is used because one case's srcStart already ends in a backslash. srcPrograms
    // never does here, so the next line joins directly.
    if (!c.srcStart.empty()) WriteFileBytes(AddBackslash(c.srcStart) + "menu.txt", "menu");
    WriteFileBytes(c.srcPrograms + "\\prog.txt", "prog");
    // Tom exists only once the console has loaded its users. The first round opens a wizard just
    // for that and drops it, so Tom's folders can be set before FinishWith opens the real one.
    if (!form) Open(), wizard.reset();
    TUser *tom = Users->FindUser("Tom");
    tom->SetStartMenuFolder(c.srcStart);
    tom->SetProgramsFolder(c.srcPrograms);
    // Cleared here so that the notice check sees only messages from this case's Finish.
    dialogs.boxes.clear();

    FinishWith(name, [&](TfrmWizard &w) { c.choose(*this, w); });
    const std::string p = Profile(name);
    // A value whose second character is ':' is absolute and kept, so "C:\tom\Progs" stays as it
    // is. Anything else is taken as relative to the profile, so "Start Menu" becomes Profile(name)
    // + "Start Menu".
    auto full = [&](const std::string &v) { return v.size() > 1 && v[1] == ':' ? v : p + v; };
    EXPECT_EQ(full(c.start), Folder(name, "Start Menu"));
    EXPECT_EQ(full(c.programs), Folder(name, "Programs"));
    EXPECT_TRUE(FolderExists(full(c.start)));
    // StartUp must exist under the Programs folder in every case, including a shared one, where it
    // lands inside Tom's folder.
    EXPECT_TRUE(FolderExists(full(c.programs) + "\\StartUp"));
    for (const std::string &f : c.copied) EXPECT_TRUE(FileExists(p + f)) << f;
    // When the Start Menu is shared, the new profile must have no Start Menu folder of its own.
    if (c.start[1] == ':') {
      EXPECT_FALSE(FolderExists(p + "Start Menu")); // nothing copied
    }
    // These three always sit in the profile, whatever the Program Folder choice.
    for (const char *f : {"Desktop", "Favorites", "Recent"}) {
      EXPECT_EQ(p + f, Folder(name, f));
      EXPECT_TRUE(FolderExists(p + f)) << f;
    }
    std::vector<std::string> notices;
    for (auto &b : dialogs.boxes) notices.push_back(b.text);
    EXPECT_EQ(c.notice ? std::vector<std::string>{"There was an error accessing the selected user's "
                                                  "Program Folder.  A blank program folder will be "
                                                  "created for the new user."}
                       : std::vector<std::string>{},
              notices);
    // No case may raise a shell window, such as a copy conflict prompt.
    EXPECT_TRUE(shellDialogs.empty());
    wizard.reset();
  }
}

TEST_F(FinishTest, ACopyIntoAProfileFolderKeptFromAnEarlierUserReplacesItsFilesWithoutAsking) {
  RemoveTree("C:\\tom");
  CreateDirectoryA("C:\\tom", nullptr);
  CreateDirectoryA("C:\\tom\\Start Menu", nullptr);
  CreateDirectoryA("C:\\tom\\Start Menu\\Programs", nullptr);
  WriteFileBytes("C:\\tom\\Start Menu\\Programs\\prog.txt", "Tom's");
  // Ann's profile already holds a Programs folder before Ann exists, with a prog.txt that clashes
  // with Tom's and a mine.txt that does not.
  const std::string kept = Profile("Ann") + "Start Menu\\Programs";
  CreateDirectoryA((WindowsDirectory() + "Profiles").c_str(), nullptr);
  CreateDirectoryA(Profile("Ann").c_str(), nullptr);
  CreateDirectoryA((Profile("Ann") + "Start Menu").c_str(), nullptr);
  CreateDirectoryA(kept.c_str(), nullptr);
  WriteFileBytes(kept + "\\prog.txt", "old");
  WriteFileBytes(kept + "\\mine.txt", "mine");
  // Opened and dropped only so that the console's users, Tom among them, exist before his folders
  // are set.
  Open();
  wizard.reset();
  Users->FindUser("Tom")->SetStartMenuFolder("C:\\tom\\Start Menu");
  Users->FindUser("Tom")->SetProgramsFolder("C:\\tom\\Start Menu\\Programs");

  FinishWith("Ann", [&](TfrmWizard &w) { w.lstviewUsers.SetSelected(UserItem("Tom")); });
  // The streamed caption is built only when the expectation fails, that is, when at least one
  // caption exists.
  EXPECT_TRUE(shellDialogs.empty()) << shellDialogs[0];
  // Tom's prog.txt replaced the old one without a prompt, while mine.txt was left alone: the copy
  // merges into the existing folder instead of clearing it first.
  EXPECT_EQ("Tom's", ReadFileBytes(kept + "\\prog.txt"));
  EXPECT_EQ("mine", ReadFileBytes(kept + "\\mine.txt"));
  EXPECT_NE(nullptr, Users->FindUser("Ann"));
}

TEST_F(FinishTest, DesktopShortcutsAreNamedForTheOwnerAndOnlyTheProgramsOneCarriesTheIcon) {
  SetIconFolder({{"b.ico", IconBytes()}});
  // The first file in the icon list is taken when the wizard opens, so this is the icon every user
  // here gets.
  const std::string icon = TestFolder() + "UserIcon\\b.ico";
  struct {
    const char *name, *owner;
  } cases[] = {{"Guests", "Guests'"}, {"GUESTS2", "GUESTS2's"}, {"Office", "Office's"}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // With no choices made, defaults apply, and the shortcut box starts ticked.
    FinishWith(c.name, [](TfrmWizard &) {});
    const std::string desktop = Profile(c.name) + "Desktop\\";
    TLinkContents programs = ReadLink(desktop + c.owner + " Programs.lnk");
    ASSERT_TRUE(SUCCEEDED(programs.loaded));
    EXPECT_EQ(std::string("Shortcut to ") + c.owner + " Programs", programs.description);
    // The target is whatever Programs path was written for this user, so the shortcut follows the
    // copy or share choice.
    EXPECT_EQ(Folder(c.name, "Programs"), programs.path);
    EXPECT_TRUE(programs.linkFlags & 0x40);
    // Only the Programs shortcut must name the icon. Favorites is checked only for the absence of
    // the same flag bit.
    EXPECT_EQ(icon, programs.iconFile);
    TLinkContents favorites = ReadLink(desktop + c.owner + " Favorites.lnk");
    ASSERT_TRUE(SUCCEEDED(favorites.loaded));
    EXPECT_EQ(std::string("Shortcut to ") + c.owner + " Favorites", favorites.description);
    EXPECT_EQ(Profile(c.name) + "Favorites", favorites.path);
    EXPECT_FALSE(favorites.linkFlags & 0x40);
    wizard.reset();
  }
  // "GUESTS" itself: an upper-case S takes "'s".
  EXPECT_EQ("GUESTS's", OwnerName("GUESTS"));

  // Unticked: no shortcut at all.
  FinishWith("Plain", [this](TfrmWizard &w) {
    w.txtName.SetText("Plain");
    // The box is pressed while its page is shown. Because it starts ticked, one press unticks it.
    GoTo(TfrmWizard::PageStartMenu, "Plain");
    Press(w.chkCreateShortcut);
  });
  // FilesIn also returns empty for a missing Desktop, so this check alone cannot tell the two
  // apart.
  EXPECT_TRUE(FilesIn(Profile("Plain") + "Desktop").empty());
}

TEST_F(FinishTest, TheIconFileFallsBackToTheDefaultPictureOrNothingAndIsCarriedToTheNextWizard) {
  // No icon folder at all, so the wizard falls back to default.ico in the test folder.
  SetIconFolder({}, false);
  FinishWith("Ann", [](TfrmWizard &) {});
  const std::string def = TestFolder() + "default.ico";
  EXPECT_EQ(def, StringValue(UserKey("Ann") + "\\" + kPreferences, "UserIcon"));
  // The choice is kept in NewUserIconFile, which is how the next wizard's summary (line index 2,
  // after the heading and the name) shows it.
  EXPECT_EQ(def, NewUserIconFile);
  wizard.reset();
  TfrmWizard &w = Open();
  GoTo(TfrmWizard::PageFinish, "Bob");
  EXPECT_EQ("       Icon File:  " + def, w.SummaryLines()[2]);
  wizard.reset();

  DeleteFileA(def.c_str());
  // A blank-only icon name, with no default picture left, counts as no icon.
  NewUserIconFile = "  ";
  FinishWith("Cid", [](TfrmWizard &) {});
  // An empty string, not "<0>": the value must be written, and written empty, rather than left
  // out.
  EXPECT_EQ("", StringValue(UserKey("Cid") + "\\" + kPreferences, "UserIcon"));
  TLinkContents programs = ReadLink(Profile("Cid") + "Desktop\\Cid's Programs.lnk");
  ASSERT_TRUE(SUCCEEDED(programs.loaded));
  EXPECT_FALSE(programs.linkFlags & 0x40);
}

TEST_F(FinishTest, ProgramShortcutsAreMadeOnlyForARestrictedUserAndOnlyWhereAsked) {
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, kRunKey, "A", REG_SZ, "C:\\Tools\\tool.exe"));
  // Both programs exist on disk with an "MZ" start, so the shortcut targets are real files.
  WriteFileBytes("C:\\calc.exe", "MZ");
  WriteFileBytes("C:\\pad.exe", "MZ");
  for (bool restricted : {true, false}) {
    std::string name = restricted ? "Ann" : "Bob";
    SCOPED_TRACE(name);
    FinishWith(name, [restricted](TfrmWizard &w) {
      // calc asks for a shortcut and is given with a lower-case drive. pad does not ask, and
      // tool.exe from the Run key cannot ask.
      w.AddAllowedApp("calc.exe", "c:\\calc.exe", true);
      w.AddAllowedApp("pad.exe", "C:\\pad.exe", false);
      if (restricted) Press(w.chkRunListed);
    });
    const std::string programs = Profile(name) + "Start Menu\\Programs";
    // Only calc.lnk for the restricted user. The unrestricted one gets no shortcut even though
    // calc asked for one.
    EXPECT_EQ(restricted ? std::vector<std::string>{"calc.lnk"} : std::vector<std::string>{},
              FilesIn(programs));
    if (restricted) {
      TLinkContents calc = ReadLink(programs + "\\calc.lnk");
      ASSERT_TRUE(SUCCEEDED(calc.loaded));
      // Expected with an upper-case drive letter, though calc was added as "c:\calc.exe".
      EXPECT_EQ("C:\\calc.exe", calc.path);
      // The description, like the .lnk name, is the file name without its extension.
      EXPECT_EQ("calc", calc.description);
      EXPECT_FALSE(calc.linkFlags & 0x40);
    }
    wizard.reset();
  }
}

TEST_F(FinishTest, ANameTakenMeanwhileKeepsTheWizardOpenWithEveryAnswer) {
  TfrmWizard &w = Open();
  w.txtName.SetText("Ann");
  Press(w.chkNoRun);
  GoTo(TfrmWizard::PageFinish, "Ann");
  // Added after Next has already accepted "Ann", in different case, so the clash can only be
  // caught at Finish, and it must be caught regardless of letter case.
  Users->AddUser("ANN");
  // A snapshot of the whole users key, to prove the refused Finish wrote nothing.
  std::string before = DumpKey(HKEY_LOCAL_MACHINE, UsersKeyName);
  Finish();
  EXPECT_FALSE(w.Closed());
  EXPECT_EQ(TfrmWizard::PageName, w.ShownPage());
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_EQ("There is already a user with this name", dialogs.boxes[0].text);
  EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, UsersKeyName));
  // The answers survive the trip back to the name page, as the last check confirms: NoRun is still
  // 1 for Anna.
  EXPECT_TRUE(w.chkNoRun.Checked());
  EXPECT_FALSE(w.cmdFinish.Enabled());
  EXPECT_FALSE(w.cmdBack.Enabled());
  w.txtName.SetText("Anna");
  GoTo(TfrmWizard::PageFinish, "Anna");
  Finish();
  EXPECT_TRUE(w.Closed());
  EXPECT_EQ(1u, GetDword("Anna", kExplorer, "NoRun"));
}

TEST_F(FinishTest, WhatCouldNotBeMadeIsReportedInOneMessageAndTheUserStays) {
  CreateDirectoryA((WindowsDirectory() + "Profiles").c_str(), nullptr);
  CreateDirectoryA(Profile("Ann").c_str(), nullptr);
  // A file where the Desktop folder goes makes the folder fail, and with it both Desktop
  // shortcuts, while the rest still proceeds.
  WriteFileBytes(Profile("Ann") + "Desktop", "a file where the folder goes");
  FinishWith("Ann", [](TfrmWizard &w) { Press(w.btnEmptyStartMenu); });
  ASSERT_EQ(1u, dialogs.boxes.size());
  const std::string &text = dialogs.boxes[0].text;
  // Position 0: the message must begin with this sentence.
  EXPECT_EQ(0u, text.find("The user Ann has been created, but the following could not be made:"))
      << text;
  // The "\r\n" ensures this match is the folder's own line and not the shortcut lines, which start
  // with the same path followed by a backslash.
  EXPECT_NE(std::string::npos, text.find("the folder " + Profile("Ann") + "Desktop\r\n"));
  EXPECT_NE(std::string::npos, text.find("the shortcut " + Profile("Ann") + "Desktop\\Ann's Programs.lnk"));
  EXPECT_NE(std::string::npos, text.find("the shortcut " + Profile("Ann") + "Desktop\\Ann's Favorites.lnk"));
  EXPECT_NE(nullptr, Users->FindUser("Ann"));
  // The Program Folder and its StartUp are made despite the failures.
  EXPECT_TRUE(FolderExists(Profile("Ann") + "Start Menu\\Programs\\StartUp"));
}
