// The Win 95 Folders page: the five shell folders shown, re-pointed and
// opened in Explorer; shortcuts and folders added and items removed, with
// the tree listing what is on disk afterwards.
#include "FoldersSupport.h"

#include "ShellLinks.h"

#include <fstream>

namespace {
using Strings = std::vector<std::string>;
// The window caption that the dialog driver waits for before it makes its pick in the shortcut
// picker.
const char kPickerCaption[] = "Select Application Shortcut";
} // namespace

TEST_F(FoldersTest, TheRecentFolderIsShownAndRepointedButItsTreeCannotBeChanged) {
  std::string recent = Folder("Ann\\Recent"), other = Folder("Elsewhere\\Recent");
  MakeFile(recent + "\\Letter.lnk");
  MakeFile(other + "\\Other.lnk");
  // The folder list follows the combo's order: Programs, Start Menu, Desktop, Favorites, Recent;
  // an empty string leaves that folder unset.
  TfrmMain &f = StartAnn({"", "", "", "", recent});
  EXPECT_EQ("Program Folder", f.comboFolders.Text());
  Choose(f, 4);
  EXPECT_EQ(recent, f.txtFolderPath.Text());
  EXPECT_EQ(Strings{"Letter.lnk"}, Below(f, {}));
  // For Recent only browsing and exploring stay enabled; its tree cannot be added to or removed
  // from.
  for (TBitBtn *b : {&f.btnAddShortcut, &f.btnAddFolder, &f.btnRemoveItem, &f.btnAdvanced})
    EXPECT_FALSE(b->Enabled()) << b->Caption();
  EXPECT_TRUE(f.btnBrowseDir.Enabled());
  EXPECT_TRUE(f.btnExploreCustomFolder.Enabled());

  // No to the question: no dialog, nothing written.
  dialogs.answers = {IDNO};
  Click(f.btnBrowseDir);
  EXPECT_TRUE(dialogs.folderBoxes.empty());
  EXPECT_EQ(recent, User("Ann").GetRecentFolder());

  dialogs.answers = {IDYES};
  dialogs.folders = {other};
  Click(f.btnBrowseDir);
  // The first box came from the round answered No, so this round's confirmation is the second one.
  ASSERT_EQ(2u, dialogs.boxes.size());
  EXPECT_EQ("Confirm: This feature allows you to select a new directory for the user's Recent "
            "Folder. Are you sure you want to continue with this advanced operation?",
            Messages()[1]);
  EXPECT_EQ(UINT(MB_YESNO), dialogs.boxes[1].flags & MB_TYPEMASK);
  ASSERT_EQ(1u, dialogs.folderBoxes.size());
  EXPECT_EQ("Select a Recent Folder for Ann", dialogs.folderBoxes[0].Title);
  // The browse dialog starts at the drives, shows folders only and opens on the current folder.
  EXPECT_EQ(idDrives, dialogs.folderBoxes[0].Root);
  EXPECT_EQ(unsigned(bfDirectoriesOnly), dialogs.folderBoxes[0].Options);
  EXPECT_EQ(recent, dialogs.folderBoxes[0].Selection);
  // The setting, the path box and the tree all move to the new folder.
  EXPECT_EQ(other, User("Ann").GetRecentFolder());
  EXPECT_EQ(other, f.txtFolderPath.Text());
  EXPECT_EQ(Strings{"Other.lnk"}, Below(f, {}));
  EXPECT_FALSE(f.btnAddShortcut.Enabled());
  // Nothing was moved.
  EXPECT_TRUE(FileExists(recent + "\\Letter.lnk"));
}

TEST_F(FoldersTest, AnUnsetFolderShowsNothingAndEachButtonSaysWhatIsMissing) {
  TfrmMain &f = StartAnn({Folder("Ann\\Programs")});
  Choose(f, 3); // Favorites: not set
  EXPECT_EQ("", f.txtFolderPath.Text());
  EXPECT_EQ(0, NodeCount(f));
  struct {
    TBitBtn TfrmMain::*button;
    const char *message;
  } cases[] = {
      {&TfrmMain::btnAddShortcut, "Information: Select a folder to add the shortcut to"},
      {&TfrmMain::btnAddFolder, "Information: Select where the new folder should be added"},
      {&TfrmMain::btnRemoveItem, "Information: Select an item to remove"},
  };
  for (auto &c : cases) {
    dialogs.boxes.clear();
    // The buttons stay enabled with no folder set, and each click explains what is missing instead
    // of acting.
    EXPECT_TRUE((f.*c.button).Enabled());
    Click(f.*c.button);
    EXPECT_EQ(Strings{c.message}, Messages());
  }
  // Explorer is not started for no folder.
  dialogs.boxes.clear();
  // The program path does not exist, yet no warning appears, so nothing is started when no folder
  // is set.
  f.ExplorerProgram = "C:\\nowhere\\explorer.exe";
  Click(f.btnExploreCustomFolder);
  EXPECT_EQ(Strings{}, Messages());
}

TEST_F(FoldersTest, AFolderSetButMissingShowsItsPathOverAnEmptyTree) {
  std::string missing = TestFolder() + "t\\Ann\\Start Menu";
  TfrmMain &f = StartAnn({Folder("Ann\\Programs"), missing});
  EXPECT_LT(0, NodeCount(f));
  Choose(f, 1);
  EXPECT_EQ(missing, f.txtFolderPath.Text());
  // The path is shown but the tree is empty, and Add Folder then asks for a place just as it does
  // for an unset folder.
  EXPECT_EQ(0, NodeCount(f));
  EXPECT_TRUE(f.btnAddFolder.Enabled());
  Click(f.btnAddFolder);
  EXPECT_EQ(Strings{"Information: Select where the new folder should be added"}, Messages());
}

TEST_F(FoldersTest, WithAFileSelectedAdditionsGoIntoItsFolderAndShowThere) {
  std::string programs = Folder("Ann\\Programs"), desktop = Folder("Ann\\Desktop");
  std::string sub = Folder("Ann\\Desktop\\Games");
  std::string tool = Folder("Tools") + "\\tool.exe";
  MakeFile(tool);
  MakeShortcut(programs + "\\solitaire.lnk", tool);
  MakeFile(sub + "\\Chess.txt");
  TfrmMain &f = StartAnn({programs, "", desktop});
  Choose(f, 2);
  // A file node is selected, so what is added goes into the folder that holds the file, Games,
  // rather than into the root.
  ASSERT_TRUE(picker::Select(Tree(f), {"Games", "Chess.txt"}));

  dialogs.inputs = {"Cards"};
  Click(f.btnAddFolder);
  ASSERT_EQ(1u, dialogs.inputBoxes.size());
  EXPECT_EQ("Create Folder", dialogs.inputBoxes[0].Caption);
  EXPECT_EQ("Enter the name of the new folder", dialogs.inputBoxes[0].Prompt);
  EXPECT_EQ("", dialogs.inputBoxes[0].Value);
  EXPECT_TRUE(FolderExists(sub + "\\Cards"));
  // The refreshed node lists folders before files.
  EXPECT_EQ((Strings{"Cards", "Chess.txt"}), Below(f, {"Games"}));

  // A second refresh of the same node, now through the picker from a file
  // node again: the copy takes the shortcut's name with a capital.
  ASSERT_TRUE(picker::Select(Tree(f), {"Games", "Chess.txt"}));
  // The driver answers the picker by choosing the Programs shortcut.
  TDialogDriver driver(kPickerCaption, {PickStep({"solitaire.lnk"})});
  Click(f.btnAddShortcut);
  ASSERT_EQ(1u, driver.shown.size());
  EXPECT_EQ("Select a shortcut to add to Ann's Desktop Folder from selected Programs Folder",
            driver.shown[0].texts[IDC_ST_LBLPROMPT]);
  std::string link = sub + "\\Solitaire.lnk", target;
  ASSERT_TRUE(FileExists(link));
  GetShortcutTarget(nullptr, link, target);
  // The new shortcut points at the chosen .lnk file in Programs, compared in short-path form
  // ignoring case, and not at the program that shortcut opens.
  EXPECT_TRUE(SameText(ShortPath(programs + "\\solitaire.lnk"), target)) << target;
  EXPECT_EQ((Strings{"Cards", "Chess.txt", "Solitaire.lnk"}), Below(f, {"Games"}));
  EXPECT_EQ(Strings{}, Messages());
}

TEST_F(FoldersTest, RemovingItemsDeletesThemAndTheTreeFollowsTheDisk) {
  std::string desktop = Folder("Ann\\Desktop");
  MakeFile(desktop + "\\Note.txt");
  Folder("Ann\\Desktop\\Old");
  TfrmMain &f = StartAnn({"", "", desktop});
  Choose(f, 2);
  // A file: No keeps it, Yes deletes it and its node.
  ASSERT_TRUE(picker::Select(Tree(f), {"Note.txt"}));
  dialogs.answers = {IDNO};
  Click(f.btnRemoveItem);
  EXPECT_EQ(Strings{"Confirm: Are you sure you want to delete the file " + desktop + "\\Note.txt"},
            Messages());
  // The removal question offers Yes, No and Cancel.
  EXPECT_EQ(UINT(MB_YESNOCANCEL), dialogs.boxes[0].flags & MB_TYPEMASK);
  EXPECT_TRUE(FileExists(desktop + "\\Note.txt"));
  dialogs.answers = {IDYES};
  Click(f.btnRemoveItem);
  EXPECT_FALSE(FileExists(desktop + "\\Note.txt"));
  // After Yes the file is gone from disk and from the tree, and only the sub-folder is left.
  EXPECT_EQ(Strings{"Old"}, Below(f, {}));

  // The root: the whole shown folder goes; the path and the setting stay.
  dialogs.boxes.clear();
  // Selecting the root offers to delete the whole shown folder.
  ASSERT_TRUE(picker::Select(Tree(f), {}));
  dialogs.answers = {IDYES};
  Click(f.btnRemoveItem);
  EXPECT_EQ(Strings{"Confirm: Are you sure you want to delete the directory " + desktop +
                    " and all of its files and subdirectories?"},
            Messages());
  EXPECT_FALSE(FolderExists(desktop));
  EXPECT_EQ(0, NodeCount(f));
  // The path box and the stored setting keep the deleted folder.
  EXPECT_EQ(desktop, f.txtFolderPath.Text());
  EXPECT_EQ(desktop, User("Ann").GetDesktopFolder());
}

TEST_F(FoldersTest, AFolderThatIsRefusedKeepsItsNodeAndTheRefusalIsShown) {
  // The Desktop is set to a drive root, so the folder-delete guard refuses the removal.
  TfrmMain &f = StartAnn({"", "", "C:\\"});
  Choose(f, 2);
  ASSERT_TRUE(picker::Select(Tree(f), {}));
  int nodes = NodeCount(f);
  dialogs.answers = {IDYES};
  Click(f.btnRemoveItem);
  Strings m = Messages();
  ASSERT_EQ(2u, m.size());
  // The first message is the confirmation and the second is the refusal, shown as a warning.
  EXPECT_EQ(0u, m[1].rfind("Warning: ", 0)) << m[1];
  EXPECT_TRUE(FolderExists("C:\\"));
  EXPECT_EQ(nodes, NodeCount(f));
}

TEST_F(FoldersTest, NewFolderNamesStayInsideTheChosenFolder) {
  std::string desktop = Folder("Ann\\Desktop");
  Folder("Ann\\Desktop\\Has");
  TfrmMain &f = StartAnn({"", "", desktop});
  Choose(f, 2);
  const char *kFailed = "Information: An error occurred creating the new directory";
  // Each case gives the typed name and the folder it should create, or an empty string when it
  // must be refused. A nested name works only inside an existing sub-folder, and leading blanks
  // are kept. A missing middle folder, a duplicate, ".." parts, drive or rooted paths and the
  // characters *, | and " are all refused with the same message.
  struct {
    const char *name;
    std::string made; // "" refused
  } cases[] = {
      {"Plain", desktop + "\\Plain"},
      {"Has\\Child", desktop + "\\Has\\Child"},
      {"  Blanks", desktop + "\\  Blanks"},
      {"No\\Child", ""},
      {"Plain", ""}, // there already
      {"..\\Out", ""},
      {"Has\\..\\..\\Out", ""},
      {"C:\\Out", ""},
      {"\\Out", ""},
      {"Out*", ""},
      {"Out|Pipe", ""},
      {"Out\"", ""},
  };
  for (auto &c : cases) {
    dialogs.boxes.clear();
    // The root is selected before each name, so every name is taken relative to the Desktop
    // folder.
    ASSERT_TRUE(picker::Select(Tree(f), {}));
    dialogs.inputs = {c.name};
    Click(f.btnAddFolder);
    if (!c.made.empty()) {
      EXPECT_TRUE(FolderExists(c.made)) << c.name;
      EXPECT_EQ(Strings{}, Messages()) << c.name;
    } else {
      EXPECT_EQ(Strings{kFailed}, Messages()) << c.name;
    }
  }
  // No refused name created anything above the Desktop folder or at the drive root.
  for (const char *outside : {"\\t\\Ann\\Out", "\\t\\Out", "\\Out"})
    EXPECT_FALSE(FolderExists(TestFolder() + outside)) << outside;
  EXPECT_FALSE(FolderExists("C:\\Out"));
  EXPECT_FALSE(FolderExists(desktop + "\\No"));
  Strings shown = Below(f, {});
  // Sorted, because the tree lists sub-folders in the reverse of the listing order.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ((Strings{"  Blanks", "Has", "Plain"}), shown);
  // Cancel (an empty answer) says nothing.
  dialogs.boxes.clear();
  dialogs.inputs.clear();
  Click(f.btnAddFolder);
  EXPECT_EQ(Strings{}, Messages());
}

namespace {
// Where the stand-in for Explorer writes the command lines it was given.
Strings EchoedLines(const std::string &program, size_t count) {
  // Pumps messages for up to 60000 ms until the file holds at least count lines, because the
  // started program writes them on its own schedule; then all lines are read.
  std::string file = program + ".txt";
  PumpUntil(
      [&] {
        std::ifstream in(file);
        size_t n = 0;
        for (std::string l; std::getline(in, l);) ++n;
        return n >= count;
      },
      60000);
  Strings r;
  std::ifstream in(file);
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}
} // namespace

TEST_F(FoldersTest, ExplorerIsStartedByItsFullPathWithTheFolderQuoted) {
  std::string blanks = Folder("Ann\\Desk top, with commas");
  // 245 characters: "explorer.exe " and the folder are past 255 together.
  std::string relative = "Long";
  while ((TestFolder() + "t\\" + relative).size() + 21 < 230) relative += "\\Part of a long path";
  // Pads the last part with x so the whole folder is 245 characters; the extra 1 leaves room for
  // the backslash. For example, at 220 characters so far, 24 x's plus the backslash make 245.
  relative += "\\" + std::string(245 - (TestFolder() + "t\\" + relative).size() - 1, 'x');
  std::string longFolder = Folder(relative);
  ASSERT_EQ(245u, longFolder.size());
  ASSERT_TRUE(FolderExists(longFolder));

  std::string program = Folder("Stand in") + "\\explorer.exe";
  // The echo program is copied under the name explorer.exe, replacing any earlier copy.
  ASSERT_TRUE(CopyFileA((TestFolder() + "EchoCommandLine.exe").c_str(), program.c_str(), FALSE));
  TfrmMain &f = StartAnn({"", "", blanks, longFolder});
  // By default Explorer is taken from the Windows folder, compared ignoring letter case.
  EXPECT_TRUE(SameText(WindowsDirectory() + "explorer.exe", f.ExplorerProgram)) << f.ExplorerProgram;
  f.ExplorerProgram = program;

  // An unset folder starts nothing, so the first line below comes from the
  // first start with a folder.
  Choose(f, 4); // Recent: unset
  Click(f.btnExploreCustomFolder);
  Choose(f, 2);
  Click(f.btnExploreCustomFolder);
  Choose(f, 3);
  ASSERT_EQ(longFolder, f.txtFolderPath.Text());
  Click(f.btnExploreCustomFolder);
  Strings lines = EchoedLines(program, 2);
  // Both the program and the folder are quoted, so the blanks and commas, and the long path, each
  // reach the program as one argument.
  EXPECT_EQ((Strings{"\"" + program + "\" \"" + blanks + "\"",
                     "\"" + program + "\" \"" + longFolder + "\""}),
            lines);
  EXPECT_EQ(Strings{}, Messages());
}

TEST_F(FoldersTest, ExplorerThatCannotBeStartedIsTold) {
  std::string desktop = Folder("Ann\\Desktop");
  TfrmMain &f = StartAnn({"", "", desktop});
  Choose(f, 2);
  f.ExplorerProgram = TestFolder() + "t\\missing\\explorer.exe";
  Click(f.btnExploreCustomFolder);
  Strings m = Messages();
  ASSERT_EQ(1u, m.size());
  // The warning names the folder that was to be shown; any text after it is not checked.
  EXPECT_EQ(0u, m[0].rfind("Warning: Explorer could not be started to show " + desktop, 0)) << m[0];
}
