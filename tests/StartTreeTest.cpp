// The application picker and SelectAllowedApp: which Programs folders it
// offers and shows, what OK accepts, how it closes, and what a choice yields
// (a shortcut's target in its short form, the question, the browse path).
#include "ProgramsSupport.h"

#include "resource.h"

namespace {
using Strings = std::vector<std::string>;
using Step = TDialogDriver::Step;
// The captions and message texts that the tests match against the dialogs' captions and the
// recorded messages.
const char kPickerCaption[] = "Select Application Shortcut";
const char kAddCaption[] = "Add Allowed Application";
const char kInvalid[] = "Quorvane: Invalid directory for selected user";
const char kNoStartMenu[] = "Quorvane: Error obtaining start menu for selected user";
const char kAsk[] =
    "Confirm: Do you want to create a shortcut to this application in the user's program folder?";

// What the picker showed when it opened.
struct TSeen {
  Strings entries;
  std::string chosen, root;
  Strings children;
};

// A step that records what the picker shows and then presses press; seen is taken by reference, so
// it has to outlive the dialog.
Step Look(TSeen &seen, int press = IDCANCEL) {
  Step s;
  s.press = press;
  s.act = [&seen](HWND d) {
    seen.entries = picker::Entries(d);
    seen.chosen = picker::Chosen(d);
    HWND tree = picker::Tree(d);
    HTREEITEM root = picker::Root(tree);
    // A tree with no root is recorded as "(empty)", and Children is then asked about a null root.
    seen.root = root ? picker::NodeText(tree, root) : "(empty)";
    seen.children = picker::Children(tree, root);
  };
  return s;
}

int ShowPicker(TForm &owner, std::vector<Step> steps, TfrmStartTree **out = nullptr) {
  // The driver exists before ShowModal so that it is waiting when the picker opens; StepsLeft of 0
  // then shows that every step ran.
  TDialogDriver driver(kPickerCaption, std::move(steps));
  TfrmStartTree picker(&owner);
  picker.Prompt = "Pick one";
  int r = picker.ShowModal();
  EXPECT_EQ(0u, driver.StepsLeft());
  return r;
}

// The "System" entry is offered only when the default folder exists, and it then comes first and
// is chosen; with no users and no default folder the list is empty and nothing is chosen.
TEST_F(ProgramsTest, ThePickerOffersSystemOnlyWhenTheDefaultFolderExistsAndOpensOnTheFirstEntry) {
  std::string ann = Folder("Ann\\Programs"), bob = Folder("Bob\\Programs");
  std::string def = Folder("Default\\Programs");
  MakeFile(ann + "\\Ann.exe");
  MakeFile(bob + "\\Bob.exe");
  MakeFile(def + "\\Everyone.exe");
  struct Row {
    const char *name;
    Strings users, programs;
    std::string defaultFolder;
    Strings entries;
    std::string root;
    Strings children, messages;
  } rows[] = {
      {"one user, no default folder", {"Ann"}, {ann}, "", {"Ann"}, "Programs", {"Ann.exe"}, {}},
      {"default folder missing", {"Ann"}, {ann}, TestFolder() + "t\\nowhere", {"Ann"}, "Programs",
       {"Ann.exe"}, {}},
      {"default folder there", {"Ann", "Bob"}, {ann, bob}, def, {"System", "Ann", "Bob"}, "Programs",
       {"Everyone.exe"}, {}},
      {"first user without a Programs folder", {"Ann"}, {""}, "", {"Ann"}, "(empty)", {}, {kInvalid}},
      {"first user's folder gone", {"Ann"}, {TestFolder() + "t\\gone"}, "", {"Ann"}, "(empty)", {},
       {kInvalid}},
      {"no users and no default folder", {}, {}, "", {}, "(empty)", {}, {kNoStartMenu}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // Tearing down and setting up again gives each row a fresh fixture.
    TearDown();
    SetUp();
    SetDefaultPrograms(r.defaultFolder);
    TfrmMain &f = StartWith(r.users, r.programs);
    TSeen seen;
    EXPECT_EQ(mrCancel, ShowPicker(f, {Look(seen)}));
    EXPECT_EQ(r.entries, seen.entries);
    EXPECT_EQ(r.entries.empty() ? "" : r.entries[0], seen.chosen);
    EXPECT_EQ(r.root, seen.root);
    EXPECT_EQ(r.children, seen.children);
    EXPECT_EQ(r.messages, Messages());
    // Opening the picker must leave DefaultProgramsFolder as it was set.
    EXPECT_EQ(r.defaultFolder, DefaultProgramsFolder);
  }
}

// The user "sYSTEM" (a different case) is shown the default folder, and never its own folder, even
// when the default folder is missing and an error follows.
TEST_F(ProgramsTest, AUserNamedSystemStandsForTheDefaultFolder) {
  std::string ann = Folder("Ann\\Programs"), own = Folder("System user\\Programs");
  std::string def = Folder("Default\\Programs");
  MakeFile(ann + "\\Ann.exe");
  MakeFile(own + "\\Own.exe");
  MakeFile(def + "\\Everyone.exe");
  struct Row {
    const char *name;
    std::string defaultFolder;
    int entry; // the "sYSTEM" user's entry
    Strings entries;
    std::string root;
    Strings messages;
  } rows[] = {
      {"default folder there", def, 2, {"System", "Ann", "sYSTEM"}, "Programs", {}},
      {"default folder missing", "", 1, {"Ann", "sYSTEM"}, "(empty)", {kInvalid}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TearDown();
    SetUp();
    SetDefaultPrograms(r.defaultFolder);
    TfrmMain &f = StartWith({"Ann", "sYSTEM"}, {ann, own});
    TSeen seen;
    Step choose = Look(seen);
    auto look = choose.act;
    // look is copied by value because choose.act is replaced; a reference would make the new
    // function call itself.
    choose.act = [&, look](HWND d) {
      picker::ChooseEntry(d, r.entry);
      look(d);
    };
    ShowPicker(f, {choose});
    EXPECT_EQ(r.entries, seen.entries);
    EXPECT_EQ("sYSTEM", seen.chosen);
    EXPECT_EQ(r.root, seen.root);
    // Never the user's own folder.
    EXPECT_EQ(r.messages.empty() ? Strings{"Everyone.exe"} : Strings{}, seen.children);
    EXPECT_EQ(r.messages, Messages());
  }
}

TEST_F(ProgramsTest, ChoosingAnotherEntryShowsItsFolder) {
  std::string ann = Folder("Ann\\Programs"), bob = Folder("Bob\\Start");
  MakeFile(ann + "\\Ann.exe");
  MakeFile(bob + "\\Bob.exe");
  TfrmMain &f = StartWith({"Ann", "Bob", "Cy"}, {ann, bob, ""});
  std::vector<std::pair<std::string, Strings>> shown;
  Step s;
  s.press = IDCANCEL;
  s.act = [&](HWND d) {
    HWND tree = picker::Tree(d);
    // The order 1, 2, 0 goes to Bob's "Start" folder, then to Cy, who has no folder (the single
    // kInvalid message), and back to Ann.
    for (int entry : {1, 2, 0}) {
      picker::ChooseEntry(d, entry);
      HTREEITEM root = picker::Root(tree);
      shown.push_back({root ? picker::NodeText(tree, root) : "(empty)", picker::Children(tree, root)});
    }
  };
  ShowPicker(f, {s});
  using Shown = std::vector<std::pair<std::string, Strings>>;
  EXPECT_EQ((Shown{{"Start", {"Bob.exe"}}, {"(empty)", {}}, {"Programs", {"Ann.exe"}}}), shown);
  EXPECT_EQ(Strings{kInvalid}, Messages());
}

// OK with nothing selected, with the root and with a folder each keep the picker open and leave a
// message; the final selection is accepted by the step's own press of OK.
TEST_F(ProgramsTest, OKAcceptsOnlyAFileAndKeepsThePickerOpenOtherwise) {
  std::string ann = Folder("Ann\\Programs");
  Folder("Ann\\Programs\\Games");
  MakeFile(ann + "\\Games\\Solitaire.lnk");
  MakeFile(ann + "\\readme.txt");
  TfrmMain &f = StartWith({"Ann"}, {ann});
  std::vector<bool> openAfter;
  Step s;
  s.press = IDC_ST_CMDOK;
  s.act = [&](HWND d) {
    HWND tree = picker::Tree(d);
    // Selecting a null item clears the selection.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, 0); // nothing selected
    picker::Click(d, IDC_ST_CMDOK);
    openAfter.push_back(IsWindowVisible(d) != FALSE);
    picker::Select(tree, {}); // the root
    picker::Click(d, IDC_ST_CMDOK);
    openAfter.push_back(IsWindowVisible(d) != FALSE);
    picker::Select(tree, {"Games"});
    picker::Click(d, IDC_ST_CMDOK);
    openAfter.push_back(IsWindowVisible(d) != FALSE);
    picker::Select(tree, {"Games", "Solitaire.lnk"}); // pressed by the step
  };
  TDialogDriver driver(kPickerCaption, {s});
  TfrmStartTree p(&f);
  EXPECT_EQ(mrOk, p.ShowModal());
  EXPECT_EQ((std::vector<bool>{true, true, true}), openAfter);
  EXPECT_EQ(ann + "\\Games\\Solitaire.lnk", p.SelectedPath);
  const char *folder = "Information: You selected a folder.  Please select an application shortcut";
  // One message for having nothing selected, then the folder message twice, for the root and for
  // Games.
  EXPECT_EQ((Strings{"Information: Select an application shortcut", folder, folder}), Messages());

  // Any file will do.
  TDialogDriver again(kPickerCaption, {PickStep({"readme.txt"})});
  TfrmStartTree q(&f);
  EXPECT_EQ(mrOk, q.ShowModal());
  EXPECT_EQ(ann + "\\readme.txt", q.SelectedPath);
}

// However the picker closes, no path is taken, even with a file selected, and no message box
// appears.
TEST_F(ProgramsTest, ThePickerClosesWithCancelOrBrowse) {
  std::string ann = Folder("Ann\\Programs");
  MakeFile(ann + "\\Ann.exe");
  TfrmMain &f = StartWith({"Ann"}, {ann});
  struct Row {
    const char *name;
    int press, result;
  } rows[] = {
      {"Cancel", IDCANCEL, mrCancel},
      {"Esc", TDialogDriver::kEscape, mrCancel},
      {"close box", TDialogDriver::kCloseBox, mrCancel},
      {"extra button", IDC_ST_CMDBROWSE, mrBrowse},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Step s;
    s.press = r.press;
    // A file selected: only OK takes it.
    s.act = [](HWND d) { picker::Select(picker::Tree(d), {"Ann.exe"}); };
    TDialogDriver driver(kPickerCaption, {s});
    TfrmStartTree p(&f);
    EXPECT_EQ(r.result, p.ShowModal());
    EXPECT_EQ("", p.SelectedPath);
  }
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ProgramsTest, ThePickersTextsAndATreeWhoseLabelsCannotBeEdited) {
  std::string ann = Folder("Ann\\Programs");
  MakeFile(ann + "\\Ann.exe");
  TfrmMain &f = StartWith({"Ann"}, {ann});
  // Starts as a non-null value, so nullptr afterwards proves that TVM_EDITLABEL opened no edit
  // control.
  HWND edit = reinterpret_cast<HWND>(1);
  Step s;
  s.press = IDCANCEL;
  s.act = [&](HWND d) {
    HWND tree = picker::Tree(d);
    HTREEITEM file = picker::Select(tree, {"Ann.exe"});
    edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(file)));
  };
  {
    TDialogDriver driver(kPickerCaption, {s});
    TfrmStartTree p(&f);
    p.Prompt = "Choose a shortcut to copy";
    p.ShowModal();
    ASSERT_EQ(1u, driver.shown.size());
    auto &texts = driver.shown[0].texts;
    EXPECT_EQ("Choose a shortcut to copy", texts[IDC_ST_LBLPROMPT]);
    EXPECT_EQ("&Programs Folder", texts[IDC_ST_LABEL1]);
    EXPECT_EQ("&OK", texts[IDC_ST_CMDOK]);
    EXPECT_EQ("&Cancel", texts[IDCANCEL]);
    EXPECT_EQ("&New Shortcut", texts[IDC_ST_CMDBROWSE]);
    EXPECT_EQ("&Help", texts[IDC_ST_CMDHELP]);
    EXPECT_EQ(0, driver.shown[0].styles[IDC_ST_FVTREE] & TVS_EDITLABELS);
    EXPECT_EQ(nullptr, edit);
    EXPECT_EQ(BS_DEFPUSHBUTTON, driver.shown[0].styles[IDC_ST_CMDOK] & BS_TYPEMASK);
  }
  // SelectAllowedApp's own texts.
  TDialogDriver driver(kAddCaption, {Step{{}, IDCANCEL}});
  std::string name, path;
  bool shortcut = true;
  EXPECT_FALSE(SelectAllowedApp(name, path, shortcut, f, f.OpenDialog1));
  ASSERT_EQ(1u, driver.shown.size());
  auto &texts = driver.shown[0].texts;
  EXPECT_EQ("Select a shortcut to an application that you want the user to be allowed to run",
            texts[IDC_ST_LBLPROMPT]);
  EXPECT_EQ("&Browse Computer", texts[IDC_ST_CMDBROWSE]);
  EXPECT_FALSE(shortcut);
}

// dialogs.answers gives the reply to the shortcut question, dialogs.files the open dialog's
// replies, and fileBoxes counts how often that dialog was opened.
TEST_F(ProgramsTest, SelectAllowedAppYieldsTheProgramAndTheAnswer) {
  std::string ann = Folder("Ann\\Programs");
  std::string app = Folder("Program Files\\Long Named Tools") + "\\Long Program Name.exe";
  MakeFile(app);
  MakeShortcut(ann + "\\My Tool.lnk", app);
  MakeFile(ann + "\\Plain Program.exe");
  MakeFile(ann + "\\Broken.lnk"); // no shortcut inside
  // The Programs folder of the Start menu is itself a folder that a shortcut
  // may point to; so may a document.
  std::string folder = Folder("Ann\\Start Menu\\Programs");
  MakeShortcut(ann + "\\Programs.lnk", folder);
  std::string document = Folder("Ann\\Documents") + "\\notes.txt";
  MakeFile(document);
  MakeShortcut(ann + "\\Notes.lnk", document);
  // Both refusals name the target by its short path.
  const std::string refusedFolder = "Information: The shortcut \"Programs.lnk\" points to the folder " +
                                    ShortPath(folder) + ", not to a program.  Please select a "
                                    "shortcut to an application.";
  const std::string refusedDocument = "Information: The shortcut \"Notes.lnk\" points to " +
                                      ShortPath(document) + ", which is not a program (a file ending "
                                      "in .exe, .com, .bat or .pif).  Please select a shortcut to an "
                                      "application.";
  std::string shortApp = ShortPath(app);
  // If the two forms were the same, the rows would not tell a short result from a long one.
  ASSERT_NE(app, shortApp); // the target's short form differs from its long one
  TfrmMain &f = StartWith({"Ann"}, {ann});
  struct Row {
    const char *name;
    Step step;
    Strings files; // the open dialog's answers
    int answer;    // to the shortcut question
    bool result;
    std::string file, path;
    bool shortcut;
    Strings messages;
    size_t fileBoxes;
  } rows[] = {
      {"shortcut, Yes", PickStep({"My Tool.lnk"}), {}, IDYES, true, ExtractFileName(shortApp), shortApp,
       true, {kAsk}, 0},
      {"shortcut, No", PickStep({"My Tool.lnk"}), {}, IDNO, true, ExtractFileName(shortApp), shortApp,
       false, {kAsk}, 0},
      {"shortcut, Cancel", PickStep({"My Tool.lnk"}), {}, IDCANCEL, true, ExtractFileName(shortApp),
       shortApp, false, {kAsk}, 0},
      {"a program itself", PickStep({"Plain Program.exe"}), {}, IDYES, true, "Plain Program.exe",
       ann + "\\Plain Program.exe", true, {kAsk}, 0},
      {"unreadable shortcut", PickStep({"Broken.lnk"}), {}, IDYES, false, "", "", false, {}, 0},
      {"shortcut to a folder", PickStep({"Programs.lnk"}), {}, IDYES, false, "", "", false,
       {refusedFolder}, 0},
      {"shortcut to a document", PickStep({"Notes.lnk"}), {}, IDYES, false, "", "", false,
       {refusedDocument}, 0},
      {"browsed for a shortcut to a folder", Step{{}, IDC_ST_CMDBROWSE}, {ann + "\\Programs.lnk"},
       IDYES, false, "", "", false, {refusedFolder}, 1},
      {"picker cancelled", Step{{}, IDCANCEL}, {}, IDYES, false, "", "", false, {}, 0},
      {"browsed for a program", Step{{}, IDC_ST_CMDBROWSE}, {app}, IDNO, true, "Long Program Name.exe",
       app, false, {kAsk}, 1},
      {"browsed for a shortcut", Step{{}, IDC_ST_CMDBROWSE}, {ann + "\\My Tool.LNK"}, IDYES, true,
       ExtractFileName(shortApp), shortApp, true, {kAsk}, 1},
      {"browse cancelled", Step{{}, IDC_ST_CMDBROWSE}, {""}, IDYES, false, "", "", false, {}, 1},
  };
  // In these rows a Cancel to the question still yields the program with shortcut false, an
  // extension in capitals (".LNK") still counts as a shortcut, and an empty browse reply counts as
  // a cancelled browse.
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    dialogs.boxes.clear();
    dialogs.fileBoxes.clear();
    dialogs.answers = {r.answer};
    dialogs.files = r.files;
    TDialogDriver driver(kAddCaption, {r.step});
    std::string name = "stale", path = "stale";
    // name, path and shortcut start out different from the expected values, so each row proves all
    // three are written.
    bool shortcut = !r.shortcut;
    EXPECT_EQ(r.result, SelectAllowedApp(name, path, shortcut, f, f.OpenDialog1));
    EXPECT_EQ(0u, driver.StepsLeft());
    EXPECT_EQ(r.file, name);
    EXPECT_EQ(r.path, path);
    EXPECT_EQ(r.shortcut, shortcut);
    EXPECT_EQ(r.messages, Messages());
    EXPECT_EQ(r.fileBoxes, dialogs.fileBoxes.size());
  }
}

// The open dialog starts in the Program Files folder only when that setting names an existing
// folder; when it is unset or missing, InitialDir stays as it was.
TEST_F(ProgramsTest, TheBrowseDialogStartsInProgramFilesWhenThatNamesAFolder) {
  std::string ann = Folder("Ann\\Programs");
  std::string programFiles = Folder("Program Files");
  MakeFile(programFiles + "\\Tool.exe");
  TfrmMain &f = StartWith({"Ann"}, {ann});
  const std::string before = "C:\\where it was";
  struct Row {
    const char *name;
    std::string value, initialDir;
  } rows[] = {
      {"set to a folder", programFiles, programFiles},
      {"unset", "", before},
      {"set to a missing folder", TestFolder() + "t\\No Programs", before},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SetProgramFilesDir(r.value);
    dialogs.fileBoxes.clear();
    dialogs.files = {programFiles + "\\Tool.exe"};
    dialogs.answers = {IDNO};
    f.OpenDialog1.InitialDir = before;
    TDialogDriver driver(kAddCaption, {Step{{}, IDC_ST_CMDBROWSE}});
    std::string name, path;
    bool shortcut;
    EXPECT_TRUE(SelectAllowedApp(name, path, shortcut, f, f.OpenDialog1));
    EXPECT_EQ("Tool.exe", name);
    ASSERT_EQ(1u, dialogs.fileBoxes.size());
    EXPECT_EQ(r.initialDir, dialogs.fileBoxes[0].initialDir);
    // The filter lets the browse dialog offer programs only.
    EXPECT_EQ("Applications(*.exe,*.com,*.bat,*.pif)|*.exe;*.com;*.bat;*.pif", dialogs.fileBoxes[0].filter);
  }
}
} // namespace
