// The Programs page: the user's allowed programs listed, added through the
// picker (with or without a shortcut in the user's Programs folder) and
// removed, the program files refused, nothing done without a user, and no
// entry or icon left behind by many rounds.
#include "ProgramsSupport.h"

#include "ShellLinks.h"
#include "resource.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> liveAllocations{0};
}

// Every C++ allocation of this program is counted while it lives: a list
// entry left behind shows as a count that climbs.
void *operator new(size_t n) {
  void *p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  ++liveAllocations;
  return p;
}
void operator delete(void *p) noexcept {
  if (!p) return;
  --liveAllocations;
  std::free(p);
}
void operator delete(void *p, size_t) noexcept { operator delete(p); }

namespace {
using Strings = std::vector<std::string>;
using Step = TDialogDriver::Step;
const char kAddCaption[] = "Add Allowed Application";
const char kList[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\RestrictRun";
const char kAsk[] =
    "Confirm: Do you want to create a shortcut to this application in the user's program folder?";

class ProgramsPageTest : public ProgramsTest {
protected:
  // The values of the user's list as stored: "name=data", in the registry's order.
  Strings Stored(const std::string &user) {
    Strings r;
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (UserKey(user) + "\\" + kList).c_str(), 0, KEY_READ, &k))
      return r;
    char name[256], data[1024];
    for (DWORD i = 0;; ++i) {
      DWORD nlen = sizeof name, dlen = sizeof data - 1, type = 0;
      if (RegEnumValueA(k, i, name, &nlen, nullptr, &type, reinterpret_cast<BYTE *>(data), &dlen))
        break;
      r.push_back(std::string(name, nlen) + "=" + std::string(data, dlen));
    }
    RegCloseKey(k);
    return r;
  }
  void Store(const std::string &user, const Strings &apps) {
    for (size_t i = 0; i < apps.size(); ++i)
      ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, UserKey(user) + "\\" + kList, std::to_string(i),
                              REG_SZ, apps[i]));
  }
  Strings Listed(TfrmMain &f) {
    Strings r;
    for (int i = 0; i < f.lstApplications.Count(); ++i) r.push_back(f.lstApplications.Text(i));
    return r;
  }
  // Each line's entry: the value it came from.
  Strings ListedValues(TfrmMain &f) {
    Strings r;
    for (int i = 0; i < f.lstApplications.Count(); ++i) {
      auto *e = dynamic_cast<TAppEntry *>(static_cast<TObject *>(f.lstApplications.Object(i)));
      r.push_back(e ? e->ValueName : "(none)");
    }
    return r;
  }
  // Clicks Add Application; the picker is answered by step, the question by answer.
  void Add(TfrmMain &f, Step step, int answer = IDNO, Strings files = {}) {
    dialogs.answers = {answer};
    dialogs.files = files;
    TDialogDriver driver(kAddCaption, {step});
    Click(f.btnAddApplication);
    EXPECT_EQ(0u, driver.StepsLeft());
    for (auto &s : driver.shown) EXPECT_FALSE(s.unexpected);
  }
  void Remove(TfrmMain &f, const std::string &item, int answer) {
    for (int i = 0; i < f.lstApplications.Count(); ++i)
      if (f.lstApplications.Text(i) == item) f.lstApplications.SetItemIndex(i);
    dialogs.answers = {answer};
    Click(f.btnRemoveApplication);
  }
  // Ann (restricted to her list) with her Programs folder holding a shortcut
  // to a program with long names and a program of its own.
  TfrmMain &StartAnn(const Strings &apps) {
    ann = Folder("Ann\\Programs");
    app = Folder("Program Files\\Long Named Tools") + "\\Long Program Name.exe";
    MakeFile(app);
    MakeShortcut(ann + "\\My Tool.lnk", app);
    MakeFile(ann + "\\Plain Program.exe");
    shortApp = ShortPath(app);
    LoadPolicyFile();
    {
      TUsers users;
      users.AddUser("Ann").SetProgramsFolder(ann);
      users.FindUser("Ann")->SetRestrictRun(1);
      users.AddUser("Bob");
    }
    Store("Ann", apps);
    UnloadPolicyFile();
    return Start();
  }
  std::string ann, app, shortApp;
};

TEST_F(ProgramsPageTest, TheListShowsTheUsersProgramsAndTakesInputOnlyWhileRestricted) {
  TfrmMain &f = StartAnn({"quorv.exe", "qvtray.exe", "  ", " Notepad.exe"});
  // The registry's order reversed, the blank value left out, data untrimmed.
  EXPECT_EQ((Strings{" Notepad.exe", "qvtray.exe", "quorv.exe"}), Listed(f));
  EXPECT_EQ((Strings{"3", "1", "0"}), ListedValues(f));
  EXPECT_TRUE(f.lstApplications.Enabled());
  Click(f.chkRestrictApps);
  EXPECT_FALSE(f.lstApplications.Enabled());
  EXPECT_EQ(0u, GetDword("Ann", kExplorer, "RestrictRun"));
  Click(f.chkRestrictApps);
  EXPECT_TRUE(f.lstApplications.Enabled());

  f.lvUsers.SetSelected(1); // Bob: not restricted, nothing listed
  EXPECT_EQ(Strings{}, Listed(f));
  EXPECT_FALSE(f.lstApplications.Enabled());
  f.lvUsers.SetSelected(-1);
  EXPECT_EQ(Strings{}, Listed(f));
  EXPECT_FALSE(f.lstApplications.Enabled());
  EXPECT_FALSE(f.btnAddApplication.Enabled());
  EXPECT_FALSE(f.btnRemoveApplication.Enabled());
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ProgramsPageTest, AddingAProgramStoresItsFileNameAndMakesTheShortcutOnYes) {
  TfrmMain &f = StartAnn({"quorv.exe"});
  std::string shortName = ExtractFileName(shortApp);
  std::string shortBase = shortName.substr(0, shortName.rfind('.'));
  std::string link = ann + "\\" + shortBase + ".lnk";
  struct Row {
    const char *name;
    Step pick;
    int answer;
    Strings stored, listed;
    bool shortcut;
  } rows[] = {
      {"a shortcut, Cancel to the question", PickStep({"My Tool.lnk"}), IDCANCEL,
       {"0=quorv.exe", "1=" + shortName}, {shortName, "quorv.exe"}, false},
      {"a program of the folder, No", PickStep({"Plain Program.exe"}), IDNO,
       {"0=quorv.exe", "1=" + shortName, "2=Plain Program.exe"},
       {"Plain Program.exe", shortName, "quorv.exe"}, false},
      {"the shortcut again, Yes", PickStep({"My Tool.lnk"}), IDYES,
       {"0=quorv.exe", "1=" + shortName, "2=Plain Program.exe", "3=" + shortName},
       {shortName, "Plain Program.exe", shortName, "quorv.exe"}, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    dialogs.boxes.clear();
    Add(f, r.pick, r.answer);
    EXPECT_EQ(r.stored, Stored("Ann"));
    EXPECT_EQ(r.listed, Listed(f));
    EXPECT_EQ(Strings{kAsk}, Messages()); // and nothing else
    EXPECT_EQ(r.shortcut, FileExists(link)) << link;
  }
  // The shortcut points at the program and is named after its short name.
  std::string target;
  GetShortcutTarget(f.Handle, link, target);
  EXPECT_EQ(shortApp, target);
  EXPECT_FALSE(FileExists(ann + "\\Long Program Name.lnk"));
  EXPECT_EQ(Strings{}, Stored("Bob"));
}

TEST_F(ProgramsPageTest, AShortcutThatCouldNotBeMadeIsToldAndTheProgramStillAdded) {
  std::string tool = Folder("Program Files") + "\\Tool.exe";
  MakeFile(tool);
  struct Row {
    const char *name;
    std::string programs; // Bob's Programs folder
    std::string message;
  } rows[] = {
      {"no Programs folder", "",
       "Quorvane: No shortcut to Tool.exe was made: the user Bob has no Programs folder. Tool.exe "
       "has been added to the user's list of allowed applications."},
      {"Programs folder gone", TestFolder() + "t\\gone",
       "Quorvane: The shortcut " + TestFolder() + "t\\gone\\Tool.lnk could not be written"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TearDown();
    SetUp();
    TfrmMain &f = StartWith({"Ann", "Bob"}, {Folder("Ann\\Programs"), r.programs});
    f.lvUsers.SetSelected(1);
    Add(f, Step{{}, IDC_ST_CMDBROWSE}, IDYES, {tool});
    EXPECT_EQ(Strings{"0=Tool.exe"}, Stored("Bob"));
    EXPECT_EQ(Strings{"Tool.exe"}, Listed(f));
    Strings m = Messages();
    ASSERT_EQ(2u, m.size()); // the question, then one notice
    EXPECT_EQ(kAsk, m[0]);
    EXPECT_EQ(r.message, m[1].substr(0, r.message.size()));
    EXPECT_NE(std::string::npos, m[1].find("Tool.exe has been added")) << m[1];
  }
}

TEST_F(ProgramsPageTest, RemovingAsksFirstAndRefusesTheProgramFiles) {
  TfrmMain &f = StartAnn({"quorv.exe", "Quorv.exe", "QVTray.exe", "quorv.exe.bak", "Notes.exe"});
  const std::string own = "Warning: The Quorvane application files cannot be removed from the "
                          "list of allowed applications";
  auto confirm = [](const std::string &n) {
    return "Confirm: Are you sure you want to remove the following application from the user's "
           "list of allowed applications: " + n + "?";
  };
  struct Row {
    const char *item;
    int answer;
    Strings messages;
    bool removed;
  } rows[] = {
      {"quorv.exe", IDYES, {own}, false},
      {"Quorv.exe", IDYES, {own}, false},
      {"QVTray.exe", IDYES, {own}, false},
      {"quorv.exe.bak", IDNO, {confirm("quorv.exe.bak")}, false},
      {"quorv.exe.bak", IDCANCEL, {confirm("quorv.exe.bak")}, false},
      {"quorv.exe.bak", IDYES, {confirm("quorv.exe.bak")}, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.item) + " " + std::to_string(r.answer));
    dialogs.boxes.clear();
    Strings listed = Listed(f), stored = Stored("Ann");
    Remove(f, r.item, r.answer);
    EXPECT_EQ(r.messages, Messages());
    if (r.removed) {
      listed.erase(std::find(listed.begin(), listed.end(), r.item));
      stored.erase(std::find(stored.begin(), stored.end(), "3=" + std::string(r.item)));
    }
    EXPECT_EQ(listed, Listed(f));
    EXPECT_EQ(stored, Stored("Ann"));
  }

  // Nothing selected.
  dialogs.boxes.clear();
  f.lstApplications.SetItemIndex(-1);
  Click(f.btnRemoveApplication);
  EXPECT_EQ(Strings{"Quorvane: Select an Application to Remove"}, Messages());

  // A line whose value went meanwhile stays, with a warning.
  dialogs.boxes.clear();
  HKEY k;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, (UserKey("Ann") + "\\" + kList).c_str(),
                                         0, KEY_ALL_ACCESS, &k));
  RegDeleteValueA(k, "4");
  RegCloseKey(k);
  Remove(f, "Notes.exe", IDYES);
  EXPECT_EQ((Strings{confirm("Notes.exe"), "Warning: Unknown error removing application"}), Messages());
  EXPECT_NE(Listed(f).end(), std::find(Listed(f).begin(), Listed(f).end(), "Notes.exe"));
}

TEST_F(ProgramsPageTest, WithNoUserSelectedBothButtonsDoNothing) {
  TfrmMain &f = StartAnn({"Notes.exe"});
  f.lstApplications.SetItemIndex(0);
  f.lvUsers.SetSelected(-1);
  Strings before = ValuesBelow(UsersKeyName);
  ASSERT_FALSE(before.empty());
  // No picker may show: the driver has no step for one.
  TDialogDriver driver(kAddCaption, {});
  f.btnAddApplicationClick();
  f.btnRemoveApplicationClick();
  Click(f.btnAddApplication);
  Click(f.btnRemoveApplication);
  PumpFor(200);
  EXPECT_TRUE(driver.shown.empty());
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(dialogs.fileBoxes.empty());
  EXPECT_EQ(before, ValuesBelow(UsersKeyName));
}

TEST_F(ProgramsPageTest, ManyRoundsLeaveNoEntryAndNoIconBehind) {
  TfrmMain &f = StartAnn({"quorv.exe", "qvtray.exe", "Notes.exe"});
  for (int i = 0; i < 8; ++i) MakeFile(ann + "\\Extra" + std::to_string(i) + ".txt");
  auto round = [&] {
    dialogs.boxes.clear();
    Add(f, PickStep({"Plain Program.exe"}), IDNO);
    Remove(f, "Plain Program.exe", IDYES);
  };
  round(); // the first round fills the shell's and the system's own caches
  ASSERT_EQ((Strings{"Notes.exe", "qvtray.exe", "quorv.exe"}), Listed(f));
  long entries = liveAllocations;
  int icons = IconHandleHighWater();
  const int rounds = 20;
  for (int i = 0; i < rounds; ++i) round();
  EXPECT_EQ((Strings{"Notes.exe", "qvtray.exe", "quorv.exe"}), Listed(f));
  // Each round reloads four entries and lists ten files with icons.
  EXPECT_LT(liveAllocations - entries, rounds) << "allocations climb with every round";
  EXPECT_LT(IconHandleHighWater() - icons, rounds) << "icon handles climb with every round";
}
} // namespace
