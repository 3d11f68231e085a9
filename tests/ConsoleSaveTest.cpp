// Every change made in the console is in Quorv.pol before the next input:
// one save per handler, however many values it writes, none for showing, and
// a save stopped before its replace (as by a kill) leaves the file whole.
#include "MainWindowFixture.h"

#include "Registry.h"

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
    DeleteFileA(copy.c_str());
    if (!CopyFileA(file.c_str(), copy.c_str(), FALSE)) return 0xDEADu;
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg.LoadKey("QvCopy", copy) != ERROR_SUCCESS) return 0xBADu;
    DWORD type = 0, v = kMissing;
    std::string data;
    GetRawValue(HKEY_LOCAL_MACHINE, "QvCopy\\Users\\" + user + "\\" + subkey, name, type, data);
    if (type == REG_DWORD && data.size() == 4) memcpy(&v, data.data(), 4);
    reg.UnLoadKey("QvCopy");
    DeleteFileA(copy.c_str());
    return v;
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
  DeleteFileA(lastTemp.c_str());
}
} // namespace
