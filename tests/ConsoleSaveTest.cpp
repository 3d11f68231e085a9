// Every change made in the console is in Quorv.pol before the next input:
// one save per handler, however many values it writes, none for showing, and
// a save stopped before its replace (as by a kill) leaves the file whole.
#include "MainWindowFixture.h"

#include "Registry.h"
#include "resource.h"

namespace {
const DWORD kMissing = 0xFFFFFFFF;

class ConsoleSaveTest : public MainWindowTest {
protected:
  void TearDown() override {
    BeforePolicyReplace = nullptr;
    MainWindowTest::TearDown();
  }
  // A DWORD of a user as a copy of the file on disk holds it now (the
  // console keeps the file itself loaded).
  static DWORD InFile(const std::string &file, const std::string &user, const std::string &subkey,
                      const char *name) {
    std::string copy = TestFolder() + "copy.pol";
    DeleteAnyFile(copy);
    if (!CopyFileA(file.c_str(), copy.c_str(), FALSE)) return 0xDEADu;
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg.LoadKey("QvCopy", copy) != ERROR_SUCCESS) return 0xBADu;
    DWORD type = 0, v = kMissing;
    std::string data;
    GetRawValue(HKEY_LOCAL_MACHINE, "QvCopy\\Users\\" + user + "\\" + subkey, name, type, data);
    if (type == REG_DWORD && data.size() == 4) memcpy(&v, data.data(), 4);
    reg.UnLoadKey("QvCopy");
    DeleteAnyFile(copy);
    return v;
  }
  // Whether a copy of the file on disk holds the key below Users.
  static bool KeyInFile(const std::string &file, const std::string &key) {
    std::string copy = TestFolder() + "copy.pol";
    DeleteAnyFile(copy);
    if (!CopyFileA(file.c_str(), copy.c_str(), FALSE)) return false;
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg.LoadKey("QvCopy", copy) != ERROR_SUCCESS) return false;
    bool there = reg.KeyExists("QvCopy\\Users\\" + key);
    reg.UnLoadKey("QvCopy");
    DeleteAnyFile(copy);
    return there;
  }
  // Counts the saves that reach their replace; stops the one numbered stopAt.
  void CountSaves(int stopAt = 0) {
    saves = 0;
    BeforePolicyReplace = [this, stopAt](const std::string &temp) {
      ++saves;
      lastTemp = temp;
      return saves != stopAt;
    };
  }
  struct TChange {
    TCheckBox TfrmMain::*box;
    const char *subkey, *value;
  };
  const std::vector<TChange> five{{&TfrmMain::chkNoRun, kExplorer, "NoRun"},
                                  {&TfrmMain::chkNoFind, kExplorer, "NoFind"},
                                  {&TfrmMain::chkNoDesktop, kExplorer, "NoDesktop"},
                                  {&TfrmMain::chkNoRegEdit, kSystem, "DisableRegistryTools"},
                                  {&TfrmMain::chkNoDOS, kDos, "Disabled"}};
  int saves = 0;
  std::string lastTemp;
};

TEST_F(ConsoleSaveTest, EachClickIsInTheFileAtOnceWithOneSave) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob"}));
  TfrmMain &f = Start();
  ASSERT_EQ("Ann", f.lblName.Caption());
  CountSaves();
  for (const TChange &c : five) {
    SCOPED_TRACE(c.value);
    int before = saves;
    Click(f.*c.box);
    EXPECT_EQ(before + 1, saves);
    EXPECT_EQ(1u, InFile(PolicyFileName, "Ann", c.subkey, c.value));
  }
  // Ten values, one save; all ten in the file.
  CountSaves();
  Click(f.chkNoConfigure);
  EXPECT_EQ(1, saves);
  for (auto v : {std::make_pair(kPreferences, "NoConfigure"), std::make_pair(kSystem, "NoDispSettingsPage"),
                 std::make_pair(kExplorer, "NoDeletePrinter"), std::make_pair(kSystem, "NoVirtMemPage"),
                 std::make_pair(kNetwork, "NoNetSetup"), std::make_pair(kSystem, "NoAdminPage")})
    EXPECT_EQ(1u, InFile(PolicyFileName, "Ann", v.first, v.second)) << v.second;
  // Showing another user (which creates the keys it reads) saves nothing.
  CountSaves();
  f.lvUsers.SetSelected(1);
  ASSERT_EQ("Bob", f.lblName.Caption());
  EXPECT_EQ(0, saves);
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ConsoleSaveTest, ASaveStoppedBeforeItsReplaceLeavesTheFileWithEveryChangeButTheLast) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TfrmMain &f = Start();
  CountSaves(5);
  for (const TChange &c : five) Click(f.*c.box);
  ASSERT_EQ(5, saves);
  // The file is the whole one of the fourth save; the copy holds the fifth.
  for (size_t i = 0; i < five.size(); ++i)
    EXPECT_EQ(i < 4 ? 1u : kMissing, InFile(PolicyFileName, "Ann", five[i].subkey, five[i].value)) << five[i].value;
  ASSERT_TRUE(FileExists(lastTemp)) << lastTemp;
  EXPECT_EQ(1u, InFile(lastTemp, "Ann", kDos, "Disabled"));
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find("tried again with the next change"))
      << dialogs.boxes[0].text;
  // The next change saves both.
  CountSaves();
  Click(f.chkNoSDOM);
  EXPECT_EQ(1, saves);
  EXPECT_EQ(1u, InFile(PolicyFileName, "Ann", kDos, "Disabled"));
  EXPECT_EQ(1u, InFile(PolicyFileName, "Ann", kDos, "NoRealMode"));
  DeleteAnyFile(lastTemp);
}
// Reading a user's picture creates the user's Preferences key. That is no
// change: a long list is read only as far as it is shown, a change is saved
// without reading the rest first, and a start that only looked leaves the
// file byte for byte as it was.
TEST_F(ConsoleSaveTest, ReadingThePicturesOfALongListIsNoChangeAndNoSaveWaitsForIt) {
  const int kUsers = 300;
  std::vector<std::string> names;
  for (int i = 0; i < kUsers; ++i) names.push_back("U" + std::to_string(1000 + i));
  const std::string last = names.back() + "\\" + kPreferences;
  struct {
    const char *name;
    bool click;
  } cases[] = {{"a change saves", true}, {"the close after looking", false}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(PolicyFileName.c_str());
    ASSERT_TRUE(MakePolicyFile(names));
    const std::string before = ReadFileBytes(PolicyFileName);
    TfrmMain &f = Start();
    ASSERT_EQ(kUsers, f.lvUsers.Count());
    ASSERT_FALSE(f.ListPictures.AllRead());
    if (c.click) {
      Click(f.chkNoRun);
      EXPECT_EQ(1u, InFile(PolicyFileName, names[0], kExplorer, "NoRun"));
      EXPECT_FALSE(f.ListPictures.AllRead()) << "the save did not wait for the pictures";
      EXPECT_FALSE(KeyInFile(PolicyFileName, last));
    } else {
      f.ListPictures.ReadAll();
      form->Close();
      EXPECT_EQ(before, ReadFileBytes(PolicyFileName));
    }
    form.reset();
  }
}

TEST_F(ConsoleSaveTest, AKilledConsolesKeyIsDroppedWhenItHoldsTheFileAndOfferedWhenNewer) {
  struct {
    const char *name;
    bool newer;
    int answer;
    bool kept;
  } cases[] = {{"the same as the file", false, 0, false},
               {"newer, kept", true, IDYES, true},
               {"newer, not kept", true, IDNO, false}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(PolicyFileName.c_str());
    ASSERT_TRUE(MakePolicyFile({"Ann"}));
    {
      // What a console killed while it had the file open leaves: the hive
      // loaded at its key, with a change the file never got.
      TRegistry reg;
      reg.SetRootKey(HKEY_LOCAL_MACHINE);
      ASSERT_EQ(ERROR_SUCCESS, reg.LoadKey(HiveKeyName, PolicyFileName));
      if (c.newer) SetDword("Ann", kExplorer, "NoRun", 1);
    }
    dialogs.boxes.clear();
    dialogs.answers = {c.answer};
    TfrmMain &f = Start();
    EXPECT_FALSE(QuitRequested);
    ASSERT_EQ(c.newer ? 1u : 0u, dialogs.boxes.size());
    if (c.newer) {
      EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find("did not end properly")) << dialogs.boxes[0].text;
      EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find(PolicyFileName));
      EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find("Taking them would change the settings of \"Ann\"."))
          << dialogs.boxes[0].text;
      EXPECT_EQ(static_cast<UINT>(MB_YESNO), dialogs.boxes[0].flags & MB_TYPEMASK);
    }
    ASSERT_EQ("Ann", f.lblName.Caption());
    EXPECT_EQ(c.kept, f.chkNoRun.Checked());
    EXPECT_EQ(c.kept ? 1u : kMissing, InFile(PolicyFileName, "Ann", kExplorer, "NoRun"));
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((ExtractFilePath(PolicyFileName) + "qvp*.tmp").c_str(), &fd);
    EXPECT_EQ(INVALID_HANDLE_VALUE, h) << "no copy is left";
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
    form->Close();
    form.reset();
  }
}

TEST_F(ConsoleSaveTest, AFolderThatCannotBeWrittenIsSaidAtOnceAndOffersAReadOnlyLook) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  // The policy file's folder is a file: nothing can be made in it.
  std::string folder = TestFolder() + "nowhere";
  WriteFileBytes(folder, "a file, not a folder");
  PolicyFileName = folder + "\\Quorv.pol";
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "read-only" : "close");
    dialogs.boxes.clear();
    dialogs.answers = {answer};
    TfrmMain &f = Start();
    ASSERT_GE(dialogs.boxes.size(), 1u);
    const std::string &text = dialogs.boxes[0].text;
    EXPECT_NE(std::string::npos, text.find(folder)) << text;
    EXPECT_NE(std::string::npos, text.find("read-only")) << text;
    EXPECT_EQ(static_cast<UINT>(MB_YESNO), dialogs.boxes[0].flags & MB_TYPEMASK);
    EXPECT_EQ(answer == IDNO, QuitRequested);
    if (answer == IDYES) {
      EXPECT_TRUE(f.ReadOnly());
      for (TControl *c : std::initializer_list<TControl *>{&f.chkNoRun, &f.chkNoConfigure, &f.lstHideDrives,
                                                           &f.imgUserIcon, &f.imgOnOff, &f.SpeedButton2})
        EXPECT_FALSE(c->Enabled()) << GetDlgCtrlID(c->Handle);
      EXPECT_TRUE(f.lvUsers.Enabled());
      EXPECT_EQ(static_cast<UINT>(MF_GRAYED),
                GetMenuState(GetMenu(f.Handle), IDM_QUORVANEPASSWORD, MF_BYCOMMAND) & MF_GRAYED);
      // The switch, greyed too, changes nothing either.
      f.imgOnOffClick();
      EXPECT_EQ(kSwitchOffText, f.lblOnOff.Caption());
      size_t boxes = dialogs.boxes.size();
      f.Close();
      EXPECT_EQ(boxes, dialogs.boxes.size()) << "no word of lost changes";
    }
    form.reset();
    EXPECT_FALSE(FileExists(PolicyFileName));
  }
}
// The folder made unwritable after the start: each change is said as kept
// while the console runs, the close keeps them all in the temporary folder
// and says so, and the next start offers them, saying what they change.
TEST_F(ConsoleSaveTest, ChangesThatCannotBeWrittenAtTheCloseAreOfferedAtTheNextStart) {
  std::string folder = TestFolder() + "windows2";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  PolicyFileName = folder + "\\Quorv.pol";
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob"}));
  {
    TfrmMain &f = Start();
    ASSERT_EQ("Ann", f.lblName.Caption());
    std::string away = folder + "-away";
    ASSERT_TRUE(MoveFileA(folder.c_str(), away.c_str()));
    WriteFileBytes(folder, "not a folder");
    Click(f.chkNoRun);
    Click(f.chkNoFind);
    ASSERT_EQ(2u, dialogs.boxes.size());
    EXPECT_NE(std::string::npos, dialogs.boxes[1].text.find("tried again")) << dialogs.boxes[1].text;
    form->Close();
    ASSERT_EQ(3u, dialogs.boxes.size());
    const std::string &text = dialogs.boxes[2].text;
    EXPECT_NE(std::string::npos, text.find(PolicyFileName)) << text;
    EXPECT_NE(std::string::npos, text.find("Quorvane offers them when it starts next.")) << text;
    EXPECT_EQ(std::string::npos, text.find("may be lost")) << text;
    form.reset();
    ASSERT_TRUE(DeleteFileA(folder.c_str()));
    ASSERT_TRUE(MoveFileA(away.c_str(), folder.c_str()));
  }
  EXPECT_EQ(kMissing, InFile(PolicyFileName, "Ann", kExplorer, "NoRun"));
  dialogs.boxes.clear();
  dialogs.answers = {IDYES};
  TfrmMain &f = Start();
  ASSERT_EQ(1u, dialogs.boxes.size());
  const std::string &offer = dialogs.boxes[0].text;
  EXPECT_NE(std::string::npos, offer.find("could not be written to \"" + PolicyFileName + "\" when Quorvane last closed"))
      << offer;
  EXPECT_NE(std::string::npos, offer.find("Taking them would change the settings of \"Ann\".")) << offer;
  ASSERT_EQ("Ann", f.lblName.Caption());
  EXPECT_TRUE(f.chkNoRun.Checked());
  EXPECT_TRUE(f.chkNoFind.Checked());
  EXPECT_EQ(1u, InFile(PolicyFileName, "Ann", kExplorer, "NoRun"));
  EXPECT_EQ(1u, InFile(PolicyFileName, "Ann", kExplorer, "NoFind"));
  form->Close();
  form.reset();
}
} // namespace
