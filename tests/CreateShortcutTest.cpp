// The new-shortcut wizard: its two pages and buttons driven as a user would,
// the names it offers and takes, and the shortcut it writes or refuses.
#include "FoldersSupport.h"

#include "ShellLinks.h"

namespace {
using Strings = std::vector<std::string>;
using Step = TDialogDriver::Step;
// TDialogDriver finds the wizard window by this caption.
const char kCaption[] = "Create Shortcut";

// A control of the wizard or of one of its pages.
HWND Item(HWND dialog, int id) { return FindControl(dialog, id); }
// The buffer starts empty, so a control that has no text gives "".
std::string Text(HWND dialog, int id) {
  char buf[1024] = "";
  GetWindowTextA(Item(dialog, id), buf, sizeof buf);
  return buf;
}
void Type(HWND dialog, int id, const std::string &text) {
  SetWindowTextA(Item(dialog, id), text.c_str());
}
// SendMessageA returns only after the click has been handled, so the page change is visible on the
// next line.
void Press(HWND dialog, int id) { SendMessageA(Item(dialog, id), BM_CLICK, 0, 0); }
bool On(HWND dialog, int id) { return IsWindowEnabled(Item(dialog, id)) != FALSE; }
// The low word of DM_GETDEFID's result is the id of the default button, which is the one Enter
// presses.
int DefaultButton(HWND dialog) { return LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)); }
// The page that holds the control is the one shown.
bool Showing(HWND dialog, int id) { return IsWindowVisible(GetParent(Item(dialog, id))) != FALSE; }

class CreateShortcutTest : public FoldersTest {
protected:
  // The tool's file name contains a space, which the proposed name must keep: "tool one.exe"
  // becomes "Tool one".
  void SetUp() override {
    FoldersTest::SetUp();
    folder = Folder("Ann\\Desktop");
    tool = Folder("Program Files\\Tools") + "\\tool one.exe";
    MakeFile(tool);
    StartAnn({"", "", folder});
  }
  // Runs the wizard for folder, driven by act; the link it gave.
  std::string Run(std::function<void(HWND)> act, int press) {
    // The sentinel tells a link left untouched apart from the "" the wizard gives on failure or
    // cancel.
    std::string link = "(unset)";
    // A single step: act runs on the shown wizard, and then the driver presses press.
    TDialogDriver driver(kCaption, {Step({}, press, std::move(act))});
    NewShortcutWizard(folder, link);
    // Checks that the wizard actually appeared and that the step ran.
    EXPECT_EQ(0u, driver.StepsLeft());
    // Records the control that had the focus when the wizard first showed.
    if (!driver.shown.empty()) focus = driver.shown[0].focus;
    return link;
  }
  // Lists the entries the form's folder tree shows, so tests can confirm that no shortcut was
  // added.
  Strings FolderContent() { return picker::Children(Tree(*form), picker::Select(Tree(*form), {})); }
  std::string folder, tool;
  int focus = 0;
};
} // namespace

TEST(ProposedShortcutNameTest, TheFileNameWithoutItsExtensionAndACapital) {
  struct {
    // The name is the file part with the text from its last dot removed and the first letter
    // raised: "c:x.y.z" gives "X.y", the dot in "dir.v" is ignored, "_under" has no letter to
    // raise, and ".hidden" gives "".
    const char *path, *name;
  } cases[] = {
      {"C:\\Tools\\tool.exe", "Tool"},  {"C:\\Tools\\Tool.EXE", "Tool"},
      {"c:x.y.z", "X.y"},               {"C:\\no extension", "No extension"},
      {"C:\\dir.v\\file", "File"},      {"C:\\_under.bat", "_under"},
      {"C:\\\xe9t\xe9.exe", "\xe9t\xe9"}, {"C:\\Tools\\.hidden", ""},
  };
  for (auto &c : cases) EXPECT_EQ(c.name, ProposedShortcutName(c.path)) << c.path;
}

TEST_F(CreateShortcutTest, BackAndNextOfferTheProposalAgainAndFinishKeepsBlanksAtTheEnds) {
  std::string link = Run(
      [&](HWND w) {
        EXPECT_TRUE(Showing(w, IDC_CS_TXTCOMMANDLINE));
        EXPECT_FALSE(On(w, IDC_CS_BACK));
        EXPECT_FALSE(On(w, IDC_CS_FINISH));
        EXPECT_TRUE(On(w, IDC_CS_NEXT));
        EXPECT_EQ(IDC_CS_NEXT, DefaultButton(w));
        Type(w, IDC_CS_TXTCOMMANDLINE, tool);
        Press(w, IDC_CS_NEXT);
        EXPECT_TRUE(Showing(w, IDC_CS_TXTSHORTCUTNAME));
        EXPECT_EQ("Tool one", Text(w, IDC_CS_TXTSHORTCUTNAME));
        EXPECT_TRUE(On(w, IDC_CS_BACK));
        EXPECT_TRUE(On(w, IDC_CS_FINISH));
        EXPECT_FALSE(On(w, IDC_CS_NEXT));
        EXPECT_EQ(IDC_CS_FINISH, DefaultButton(w));

        // The typed name "Mine" is dropped: Back and then Next offer the proposal again.
        Type(w, IDC_CS_TXTSHORTCUTNAME, "Mine");
        Press(w, IDC_CS_BACK);
        EXPECT_TRUE(Showing(w, IDC_CS_TXTCOMMANDLINE));
        EXPECT_FALSE(On(w, IDC_CS_BACK));
        EXPECT_FALSE(On(w, IDC_CS_FINISH));
        EXPECT_TRUE(On(w, IDC_CS_NEXT));
        EXPECT_EQ(IDC_CS_NEXT, DefaultButton(w));
        Press(w, IDC_CS_NEXT);
        EXPECT_EQ("Tool one", Text(w, IDC_CS_TXTSHORTCUTNAME));
        Type(w, IDC_CS_TXTSHORTCUTNAME, "  Spaced out  ");
      },
      IDC_CS_FINISH);
  EXPECT_EQ(IDC_CS_TXTCOMMANDLINE, focus);
  // The blanks around the name are kept in the file name itself.
  EXPECT_EQ(folder + "\\  Spaced out  .lnk", link);
  std::string target;
  GetShortcutTarget(nullptr, link, target);
  // The stored target is compared, ignoring case, with the short form of the tool's path.
  EXPECT_TRUE(SameText(ShortPath(tool), target)) << target;
  EXPECT_EQ(Strings{}, Messages());
}

TEST_F(CreateShortcutTest, NextNeedsTheWholeTextToNameAFile) {
  std::string link = Run(
      [&](HWND w) {
        for (const std::string &text :
             {tool + " " + folder + "\\letter.txt", std::string(), folder, folder + "\\none.exe"}) {
          dialogs.boxes.clear();
          Type(w, IDC_CS_TXTCOMMANDLINE, text);
          Press(w, IDC_CS_NEXT);
          EXPECT_EQ(Strings{"Information: The file " + text + " cannot be found."}, Messages());
          EXPECT_TRUE(Showing(w, IDC_CS_TXTCOMMANDLINE)) << text;
          EXPECT_FALSE(On(w, IDC_CS_BACK));
          EXPECT_EQ("", Text(w, IDC_CS_TXTSHORTCUTNAME));
        }
      },
      IDCANCEL);
  EXPECT_EQ("", link);
  EXPECT_EQ(Strings{}, FolderContent());
}

TEST_F(CreateShortcutTest, EnterActsAsNextOnTheFirstPageAndAsFinishOnTheSecond) {
  std::string link = Run(
      [&](HWND w) {
        Type(w, IDC_CS_TXTCOMMANDLINE, tool);
        // Keys go through the wizard's message loop, in turn.
        HWND edit = Item(w, IDC_CS_TXTCOMMANDLINE);
        // Posted rather than sent, so the keys pass through the wizard's own message loop;
        // 0xC0000001 sets the key-up transition and previous-state bits with a repeat count of 1.
        PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageA(edit, WM_KEYUP, VK_RETURN, 0xC0000001);
      },
      TDialogDriver::kEnter);
  EXPECT_EQ(folder + "\\Tool one.lnk", link);
  EXPECT_TRUE(FileExists(link));
}

TEST_F(CreateShortcutTest, FinishRefusesABlankNameAndOneWithAReservedCharacter) {
  const char *kBlank = "Information: You must enter a name for the shortcut";
  const char *kReserved = "Information: The name of a shortcut cannot contain any of these "
                          "characters: \\ / : * ? \" < > |";
  std::string link = Run(
      [&](HWND w) {
        Type(w, IDC_CS_TXTCOMMANDLINE, tool);
        Press(w, IDC_CS_NEXT);
        struct {
          const char *name, *message;
        } cases[] = {{"", kBlank},         {"   ", kBlank},        {" \t ", kBlank},
                     {"..\\Out", kReserved}, {"a/b", kReserved},   {"C:Out", kReserved},
                     {"a*", kReserved},      {"a?", kReserved},    {"a\"b", kReserved},
                     {"<a>", kReserved},     {"a|b", kReserved}};
        for (auto &c : cases) {
          dialogs.boxes.clear();
          Type(w, IDC_CS_TXTSHORTCUTNAME, c.name);
          Press(w, IDC_CS_FINISH);
          EXPECT_EQ(Strings{c.message}, Messages()) << c.name;
          EXPECT_TRUE(IsWindowVisible(w));
          EXPECT_TRUE(Showing(w, IDC_CS_TXTSHORTCUTNAME));
        }
      },
      IDCANCEL);
  EXPECT_EQ("", link);
  EXPECT_EQ(Strings{}, FolderContent());
  // The ..\\Out case must have written nothing into the parent folder.
  EXPECT_FALSE(FolderExists(TestFolder() + "t\\Ann\\Out.lnk"));
}

TEST_F(CreateShortcutTest, AShortcutThatCannotBeWrittenIsToldAndGivesNoLink) {
  // The 240-character name makes the shortcut's full path too long to write.
  std::string name(240, 'n');
  std::string link = Run(
      [&](HWND w) {
        Type(w, IDC_CS_TXTCOMMANDLINE, tool);
        Press(w, IDC_CS_NEXT);
        Type(w, IDC_CS_TXTSHORTCUTNAME, name);
      },
      IDC_CS_FINISH);
  EXPECT_EQ("", link);
  Strings m = Messages();
  ASSERT_EQ(1u, m.size());
  // rfind with position 0 makes this a prefix match, so whatever text follows the message's start
  // does not matter.
  EXPECT_EQ(0u, m[0].rfind("Warning: The shortcut " + folder + "\\" + name + ".lnk could not be written", 0))
      << m[0];
}

TEST_F(CreateShortcutTest, AMissingFolderIsToldBeforeAnyWindowOpens) {
  std::string missing = TestFolder() + "t\\Ann\\Gone";
  std::string link = "(unset)";
  NewShortcutWizard(missing, link);
  EXPECT_EQ("", link);
  link = "(unset)";
  // The folder is given with a trailing backslash, but the message names it without one.
  AddShortcutToFolder("prompt", missing + "\\", *form, link);
  EXPECT_EQ("", link);
  EXPECT_EQ((Strings{"Information: The directory " + missing + " does not exist.",
                     "Information: The directory " + missing + " does not exist."}),
            Messages());
}
