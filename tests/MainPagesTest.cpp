// The main window's user list and settings pages: showing users writes
// nothing, each box writes exactly its values, nothing is written while no
// user is selected, the user's icon.
#include "MainWindowFixture.h"

#include "Handles.h"
#include "Registry.h"
#include "resource.h"

namespace {
using Values = std::vector<std::string>;

TEST_F(MainWindowTest, ShowingUsersOneAfterAnotherWritesNothing) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob"}));
  LoadPolicyFile();
  // Ann: the Control Panel switch on, stored 2s, the pairs half set.
  SetDword("Ann", kPreferences, "NoConfigure", 1);
  SetDword("Ann", kExplorer, "NoRun", 2);
  SetDword("Ann", kExplorer, "NoSetFolders", 1);
  SetDword("Ann", kExplorer, "NoSetTaskbar", 0);
  SetDword("Ann", kExplorer, "NoAddPrinter", 0);
  SetDword("Ann", kExplorer, "NoDeletePrinter", 1);
  SetDword("Ann", kSystem, "NoDevMgrPage", 1);
  SetDword("Ann", kSystem, "NoFileSysPage", 0);
  SetDword("Ann", kExplorer, "NoDrives", 0x4000008); // D: and Z:
  // Bob: the switch off, the Control Panel values on, more 2s.
  SetDword("Bob", kPreferences, "NoConfigure", 0);
  SetDword("Bob", kSystem, "NoDispSettingsPage", 1);
  SetDword("Bob", kSystem, "NoProfilePage", 1);
  SetDword("Bob", kSystem, "NoAdminPage", 0);
  SetDword("Bob", kNetwork, "NoNetSetup", 2);
  SetDword("Bob", kDos, "Disabled", 1);
  SetDword("Bob", kExplorer, "RestrictRun", 2);
  SetDword("Bob", kExplorer, "NoFind", 1);
  SetRawValue(HKEY_LOCAL_MACHINE, UserKey("Bob") + "\\" + kPreferences, "UserIcon", REG_SZ,
              "C:\\nowhere\\bob.ico");
  Values before = ValuesBelow(UsersKeyName);
  UnloadPolicyFile();

  TfrmMain &f = Start(); // shows Ann
  ASSERT_EQ("Ann", f.lblName.Caption());
  EXPECT_TRUE(f.chkNoConfigure.Checked());
  EXPECT_FALSE(f.chkNoRun.Checked()); // 2 is not on
  EXPECT_TRUE(f.chkNoSettings.Checked());
  EXPECT_FALSE(f.chkPrinters.Checked());     // read from NoAddPrinter
  EXPECT_TRUE(f.chkRestrictSystem.Checked()); // read from NoDevMgrPage

  f.lvUsers.SetSelected(1);
  ASSERT_EQ("Bob", f.lblName.Caption());
  EXPECT_EQ("Bob", f.lblSelection.Caption());
  EXPECT_FALSE(f.chkNoConfigure.Checked());
  EXPECT_TRUE(f.chkRestrictDisplay.Checked());
  EXPECT_TRUE(f.chkPasswordSettings.Checked());
  EXPECT_FALSE(f.chkNetSettings.Checked());
  EXPECT_FALSE(f.chkRestrictApps.Checked());
  EXPECT_TRUE(f.chkNoDOS.Checked());
  EXPECT_TRUE(f.chkNoFind.Checked());
  EXPECT_FALSE(f.chkNoSettings.Checked());
  EXPECT_TRUE(f.imgUserIcon.Picture.Empty()); // a missing icon file: no picture, no message

  f.lvUsers.SetSelected(0);
  EXPECT_EQ("Ann", f.lblName.Caption());
  EXPECT_TRUE(f.chkNoConfigure.Checked());
  EXPECT_EQ(before, ValuesBelow(UsersKeyName));
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainWindowTest, EachBoxWritesExactlyItsValues) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob"}));
  TfrmMain &f = Start();
  f.lvUsers.SetSelected(1);
  ASSERT_EQ("Bob", CurrentUser->Name);
  struct Row {
    TCheckBox TfrmMain::*box;
    std::vector<std::pair<const char *, const char *>> values;
  };
  const Row rows[] = {
      {&TfrmMain::chkRestrictApps, {{kExplorer, "RestrictRun"}}},
      {&TfrmMain::chkNoRun, {{kExplorer, "NoRun"}}},
      {&TfrmMain::chkNoFind, {{kExplorer, "NoFind"}}},
      {&TfrmMain::chkNoSettings, {{kExplorer, "NoSetFolders"}, {kExplorer, "NoSetTaskbar"}}},
      {&TfrmMain::chkNoDesktop, {{kExplorer, "NoDesktop"}}},
      {&TfrmMain::chkNoRegEdit, {{kSystem, "DisableRegistryTools"}}},
      {&TfrmMain::chkNoDOS, {{kDos, "Disabled"}}},
      {&TfrmMain::chkNoSDOM, {{kDos, "NoRealMode"}}},
      {&TfrmMain::chkRestrictDisplay, {{kSystem, "NoDispSettingsPage"}}},
      {&TfrmMain::chkPrinters, {{kExplorer, "NoAddPrinter"}, {kExplorer, "NoDeletePrinter"}}},
      {&TfrmMain::chkRestrictSystem,
       {{kSystem, "NoDevMgrPage"}, {kSystem, "NoFileSysPage"}, {kSystem, "NoVirtMemPage"}}},
      {&TfrmMain::chkNetSettings, {{kNetwork, "NoNetSetup"}}},
      {&TfrmMain::chkPasswordSettings, {{kSystem, "NoProfilePage"}, {kSystem, "NoAdminPage"}}},
      {&TfrmMain::chkNoConfigure,
       {{kPreferences, "NoConfigure"},
        {kSystem, "NoDispSettingsPage"},
        {kExplorer, "NoAddPrinter"},
        {kExplorer, "NoDeletePrinter"},
        {kSystem, "NoDevMgrPage"},
        {kSystem, "NoFileSysPage"},
        {kSystem, "NoVirtMemPage"},
        {kNetwork, "NoNetSetup"},
        {kSystem, "NoProfilePage"},
        {kSystem, "NoAdminPage"}}},
  };
  for (const Row &r : rows) {
    TCheckBox &box = f.*r.box;
    SCOPED_TRACE(GetDlgCtrlID(box.Handle));
    for (DWORD v : {1u, 0u}) {
      Values annBefore = ValuesBelow(UserKey("Ann"));
      Values before = ValuesBelow(UserKey("Bob"));
      Click(box);
      EXPECT_EQ(v == 1, box.Checked());
      Values expected;
      for (auto &sv : r.values) expected.push_back(DwordLine("Bob", sv.first, sv.second, v));
      Values added = Added(before, ValuesBelow(UserKey("Bob")));
      std::sort(added.begin(), added.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(expected, added);
      EXPECT_EQ(annBefore, ValuesBelow(UserKey("Ann")));
    }
  }
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainWindowTest, NothingCanBeChangedWhileNoUserIsSelected) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob"}));
  TfrmMain &f = Start();
  Click(f.chkNoConfigure); // Ann's switch on: the box keeps showing it when blank
  f.lvUsers.SetSelected(-1);
  EXPECT_EQ(nullptr, CurrentUser);
  EXPECT_TRUE(IgnoreChanges());
  EXPECT_EQ("", f.lblSelection.Caption());
  EXPECT_EQ("", f.lblName.Caption());
  EXPECT_TRUE(f.chkNoConfigure.Checked());
  Values before = ValuesBelow(UsersKeyName);
  for (TCheckBox *box : {&f.chkRestrictApps, &f.chkNoRun, &f.chkNoFind, &f.chkNoSettings,
                         &f.chkNoDesktop, &f.chkNoRegEdit, &f.chkNoDOS, &f.chkNoSDOM,
                         &f.chkNoConfigure, &f.chkRestrictDisplay, &f.chkPrinters,
                         &f.chkRestrictSystem, &f.chkNetSettings, &f.chkPasswordSettings}) {
    SCOPED_TRACE(GetDlgCtrlID(box->Handle));
    EXPECT_FALSE(box->Enabled());
    // The mouse cannot reach a disabled box; BM_CLICK still toggles it and
    // raises its event, which must write nothing.
    Click(*box);
  }
  EXPECT_FALSE(f.imgUserIcon.Enabled());
  SendMessageA(f.imgUserIcon.Handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(f.imgUserIcon.Handle, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(dialogs.fileBoxes.empty());
  EXPECT_EQ(before, ValuesBelow(UsersKeyName));

  // Selecting a user again makes the pages work again.
  f.lvUsers.SetSelected(1);
  EXPECT_TRUE(f.chkNoRun.Enabled());
  Click(f.chkNoRun);
  EXPECT_EQ(1u, GetDword("Bob", kExplorer, "NoRun"));
}

TEST_F(MainWindowTest, TheUserIconIsChosenStoredAndShown) {
  AssociateIcons();
  std::string good = TestFolder() + "UserIcon\\" ;
  {
    TFindFile f(good + "*.ico");
    ASSERT_TRUE(f.Found());
    good += f.Name();
  }
  std::string bad = TestFolder() + "broken.ico", text = TestFolder() + "note.txt";
  WriteFileBytes(bad, "no icon in here");
  WriteFileBytes(text, "no picture");
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob", "Cy"}));
  TfrmMain &f = Start();
  f.lvUsers.SetSelected(1);
  ASSERT_EQ(1, f.LargeUsers.Count()); // the default picture only
  EXPECT_EQ("Click Here to Select Another User Icon", f.Hints.Text(f.imgUserIcon.Handle));
  auto clickIcon = [&] {
    SendMessageA(f.imgUserIcon.Handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(f.imgUserIcon.Handle, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  };

  // Cancelled: nothing happens.
  dialogs.files = {""};
  clickIcon();
  ASSERT_EQ(1u, dialogs.fileBoxes.size());
  EXPECT_EQ(TestFolder() + "UserIcon", dialogs.fileBoxes[0].initialDir);
  EXPECT_EQ("Icon files(*.ico)|*.ICO", dialogs.fileBoxes[0].filter);
  EXPECT_EQ(ofFileMustExist, dialogs.fileBoxes[0].options);
  EXPECT_EQ("", CurrentUser->GetIconFile());

  // A good icon: stored, shown, and the list rebuilt with Bob selected again.
  dialogs.files = {good};
  clickIcon();
  EXPECT_TRUE(dialogs.boxes.empty());
  ASSERT_NE(nullptr, CurrentUser);
  EXPECT_EQ("Bob", CurrentUser->Name);
  EXPECT_EQ(1, f.lvUsers.Selected());
  EXPECT_EQ(good, CurrentUser->GetIconFile());
  EXPECT_EQ(TPicture::pkIcon, f.imgUserIcon.Picture.Kind());
  EXPECT_EQ(2, f.LargeUsers.Count());
  EXPECT_EQ(0, f.lvUsers.ItemImage(0));
  EXPECT_EQ(1, f.lvUsers.ItemImage(1));
  EXPECT_EQ(0, f.lvUsers.ItemImage(2));

  // Not an icon, and not a picture at all: refused as the wizards refuse
  // it, nothing stored, the previous picture kept, the list not rebuilt.
  for (const std::string &file : {bad, text}) {
    SCOPED_TRACE(file);
    dialogs.boxes.clear();
    dialogs.files = {file};
    clickIcon();
    ASSERT_EQ(1u, dialogs.boxes.size());
    EXPECT_EQ("The selected file is not an icon file", dialogs.boxes[0].text);
    EXPECT_EQ("Warning", dialogs.boxes[0].caption);
    EXPECT_EQ(good, CurrentUser->GetIconFile());
    EXPECT_EQ(TPicture::pkIcon, f.imgUserIcon.Picture.Kind());
    EXPECT_EQ(1, f.lvUsers.Selected());
    EXPECT_EQ(1, f.lvUsers.ItemImage(1));
  }
  // Shown afresh, the user still has the icon chosen last.
  dialogs.boxes.clear();
  f.lvUsers.SetSelected(0);
  f.lvUsers.SetSelected(1);
  EXPECT_EQ(TPicture::pkIcon, f.imgUserIcon.Picture.Kind());
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainWindowTest, EveryUserGetsAnImageOfItsOwnOrTheDefault) {
  AssociateIcons();
  std::string icon = TestFolder() + "default.ico";
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob", "Cy", "Dee"}));
  LoadPolicyFile();
  for (const char *u : {"Ann", "Cy"})
    SetRawValue(HKEY_LOCAL_MACHINE, UserKey(u) + "\\" + kPreferences, "UserIcon", REG_SZ, icon);
  SetRawValue(HKEY_LOCAL_MACHINE, UserKey("Bob") + "\\" + kPreferences, "UserIcon", REG_SZ,
              "C:\\missing.ico");
  UnloadPolicyFile();
  TfrmMain &f = Start();
  EXPECT_EQ(3, f.LargeUsers.Count());
  EXPECT_EQ(1, f.lvUsers.ItemImage(0));
  EXPECT_EQ(0, f.lvUsers.ItemImage(1));
  EXPECT_EQ(2, f.lvUsers.ItemImage(2));
  EXPECT_EQ(0, f.lvUsers.ItemImage(3));
  f.RefreshUserList(); // rebuilding never lets images pile up
  EXPECT_EQ(3, f.LargeUsers.Count());
  EXPECT_EQ(-1, f.lvUsers.Selected());
  EXPECT_EQ(nullptr, CurrentUser);
}

// The drive fixture gives a: c: d: f: h: r:; q: is a letter without a drive.
int IndexOf(const TDriveList &l, char letter) {
  for (int i = 0; i < l.Count(); ++i)
    if (!l.Text(i).empty() && l.Text(i)[0] == letter) return i;
  return -1;
}

void ClickItem(TDriveList &l, int index) {
  RECT r = l.ItemRect(index);
  LPARAM at = MAKELPARAM(r.left + 30, (r.top + r.bottom) / 2);
  SendMessageA(l.Handle, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(l.Handle, WM_LBUTTONUP, 0, at);
  PumpFor(50);
  Sleep(GetDoubleClickTime() + 50); // the next click is no double-click
}

void PressKey(TDriveList &l, WORD key, char ch) {
  l.SetFocus();
  PostMessageA(l.Handle, WM_KEYDOWN, key, 1);
  if (ch) PostMessageA(l.Handle, WM_CHAR, static_cast<WPARAM>(ch), 1);
  PostMessageA(l.Handle, WM_KEYUP, key, 0xC0000001);
  PumpFor(50);
}

DWORD Bit(char letter) { return 1u << (letter - 'a'); }

TEST_F(MainWindowTest, HiddenDrivesByClickAndByKeyKeepBitsOfDrivesNotListed) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob"}));
  LoadPolicyFile();
  SetDword("Bob", kExplorer, "NoDrives", Bit('d') | Bit('q') | Bit('y'));
  SetDword("Ann", kExplorer, "NoDrives", Bit('a'));
  UnloadPolicyFile();
  TfrmMain &f = Start();
  TDriveList &l = f.lstHideDrives;
  ASSERT_EQ(-1, IndexOf(l, 'q'));
  ASSERT_GE(IndexOf(l, 'h'), 0);
  ASSERT_GE(IndexOf(l, 'a'), 0);
  EXPECT_TRUE(l.Enabled());
  for (int i = 0; i < l.Count(); ++i) EXPECT_EQ(i == IndexOf(l, 'a'), l.Selected(i)) << l.Text(i);

  f.lvUsers.SetSelected(1);
  for (int i = 0; i < l.Count(); ++i) EXPECT_EQ(i == IndexOf(l, 'd'), l.Selected(i)) << l.Text(i);
  EXPECT_EQ(Bit('d') | Bit('q') | Bit('y'), GetDword("Bob", kExplorer, "NoDrives")); // shown, not written

  ClickItem(l, IndexOf(l, 'h'));
  EXPECT_TRUE(l.Selected(IndexOf(l, 'h')));
  EXPECT_EQ(Bit('d') | Bit('h') | Bit('q') | Bit('y'), GetDword("Bob", kExplorer, "NoDrives"));
  ClickItem(l, IndexOf(l, 'd'));
  EXPECT_EQ(Bit('h') | Bit('q') | Bit('y'), GetDword("Bob", kExplorer, "NoDrives"));

  // The keyboard: Home puts the caret on a:, Space toggles it.
  PressKey(l, VK_HOME, 0);
  PressKey(l, VK_SPACE, ' ');
  EXPECT_TRUE(l.Selected(IndexOf(l, 'a')));
  EXPECT_EQ(Bit('a') | Bit('h') | Bit('q') | Bit('y'), GetDword("Bob", kExplorer, "NoDrives"));
  PressKey(l, VK_SPACE, ' ');
  EXPECT_EQ(Bit('h') | Bit('q') | Bit('y'), GetDword("Bob", kExplorer, "NoDrives"));
  EXPECT_EQ(Bit('a'), GetDword("Ann", kExplorer, "NoDrives"));

  // With nobody selected the list is blank and takes no clicks.
  f.lvUsers.SetSelected(-1);
  EXPECT_FALSE(l.Enabled());
  for (int i = 0; i < l.Count(); ++i) EXPECT_FALSE(l.Selected(i));
  ClickItem(l, IndexOf(l, 'c'));
  PressKey(l, VK_SPACE, ' ');
  EXPECT_EQ(Bit('h') | Bit('q') | Bit('y'), GetDword("Bob", kExplorer, "NoDrives"));
  EXPECT_EQ(Bit('a'), GetDword("Ann", kExplorer, "NoDrives"));
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainWindowTest, TheIconFrameFollowsTheMouseButton) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TfrmMain &f = Start();
  SendMessageA(f.imgUserIcon.Handle, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(4, 4));
  EXPECT_EQ(TBevel::bsLowered, f.bevelIcon.Style());
  SendMessageA(f.imgUserIcon.Handle, WM_RBUTTONUP, 0, MAKELPARAM(4, 4));
  EXPECT_EQ(TBevel::bsRaised, f.bevelIcon.Style());
  EXPECT_TRUE(dialogs.fileBoxes.empty()); // the right button chooses nothing
}
TEST_F(MainWindowTest, AValueThatCannotBeReadGreysOnlyThatUsersControlForIt) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob", "Cy"}));
  LoadPolicyFile();
  const std::string dword("\x05\0\0\0", 4), eightBytes("\x01\0\0\0\0\0\0\0", 8);
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, UserKey("Ann") + "\\" + kPreferences, "UserIcon", REG_DWORD, dword));
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, UserKey("Bob") + "\\" + kExplorer, "NoDrives", REG_SZ, "8"));
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, UserKey("Bob") + "\\" + kExplorer, "NoRun", REG_BINARY, eightBytes));
  SetDword("Bob", kExplorer, "NoFind", 1);
  UnloadPolicyFile();

  TfrmMain &f = Start();
  ASSERT_EQ(3, f.lvUsers.Count()); // everybody is listed
  std::vector<TControl *> all{&f.imgUserIcon, &f.lstHideDrives, &f.chkRestrictApps, &f.chkNoRun,
                              &f.chkNoFind, &f.chkNoSettings, &f.chkNoDesktop, &f.chkNoRegEdit,
                              &f.chkNoDOS, &f.chkNoSDOM, &f.chkNoConfigure, &f.chkRestrictDisplay,
                              &f.chkPrinters, &f.chkRestrictSystem, &f.chkNetSettings, &f.chkPasswordSettings};
  struct {
    const char *user;
    std::vector<std::string> named;
    std::vector<TControl *> greyed;
  } cases[] = {{"Ann", {"'UserIcon'"}, {&f.imgUserIcon}},
               {"Bob", {"'NoDrives'", "'NoRun'"}, {&f.lstHideDrives, &f.chkNoRun}},
               {"Cy", {}, {}}};
  for (int i = 0; i < 3; ++i) {
    auto &c = cases[i];
    SCOPED_TRACE(c.user);
    f.lvUsers.SetSelected(-1);
    dialogs.boxes.clear();
    f.lvUsers.SetSelected(i);
    ASSERT_EQ(c.user, f.lblName.Caption());
    if (c.named.empty()) {
      EXPECT_TRUE(dialogs.boxes.empty());
    } else {
      ASSERT_EQ(1u, dialogs.boxes.size());
      const std::string &text = dialogs.boxes[0].text;
      for (const std::string &part : c.named) EXPECT_NE(std::string::npos, text.find(part)) << text;
      EXPECT_NE(std::string::npos, text.find(std::string("\"") + c.user + "\"")) << text;
      EXPECT_NE(std::string::npos, text.find(PolicyFileName)) << text;
    }
    for (TControl *ctl : all) {
      bool greyed = std::find(c.greyed.begin(), c.greyed.end(), ctl) != c.greyed.end();
      EXPECT_EQ(!greyed, ctl->Enabled()) << GetDlgCtrlID(ctl->Handle);
    }
  }
  // Bob's other settings show and change as usual; his unreadable ones stay.
  f.lvUsers.SetSelected(1);
  EXPECT_TRUE(f.chkNoFind.Checked());
  EXPECT_FALSE(f.chkNoRun.Checked());
  for (int i = 0; i < f.lstHideDrives.Count(); ++i) EXPECT_FALSE(f.lstHideDrives.Selected(i));
  Click(f.chkNoDesktop);
  EXPECT_EQ(1u, GetDword("Bob", kExplorer, "NoDesktop"));
  DWORD type = 0;
  std::string data;
  ASSERT_TRUE(GetRawValue(HKEY_LOCAL_MACHINE, UserKey("Bob") + "\\" + kExplorer, "NoRun", type, data));
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
  EXPECT_EQ(eightBytes, data);
}

// Every selection of a user with values of the wrong type, by code, by click
// or by key, says it once: user, file and each value by name, the shell
// folder among them.
TEST_F(MainWindowTest, WrongTypedValuesAreSaidOncePerSelectionNamingUserValueAndFile) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob", "Cy"}));
  LoadPolicyFile();
  const std::string eightBytes("\x01\0\0\0\0\0\0\0", 8), dword("\x01\0\0\0", 4);
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, UserKey("Bob") + "\\" + kExplorer, "NoRun", REG_BINARY, eightBytes));
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, UserKey("Bob") + "\\" + kShellFolders, "Programs", REG_DWORD, dword));
  UnloadPolicyFile();
  TfrmMain &f = Start();
  auto expectOneBox = [&](const char *how) {
    SCOPED_TRACE(how);
    ASSERT_EQ("Bob", f.lblName.Caption());
    ASSERT_EQ(1u, dialogs.boxes.size());
    const std::string &text = dialogs.boxes[0].text;
    for (std::string part : {std::string("\"Bob\""), PolicyFileName, std::string("\"NoRun\""),
                             std::string("\"Programs\"")})
      EXPECT_NE(std::string::npos, text.find(part)) << part << " in " << text;
    EXPECT_TRUE(f.txtFolderPath.Text().empty());
    EXPECT_FALSE(f.btnAddShortcut.Enabled());
  };
  // From Ann to Bob by code: the list view reports the move three times.
  f.lvUsers.SetSelected(0);
  dialogs.boxes.clear();
  f.lvUsers.SetSelected(1);
  expectOneBox("moved by code");
  // From Cy, the other way.
  f.lvUsers.SetSelected(2);
  dialogs.boxes.clear();
  f.lvUsers.SetSelected(1);
  expectOneBox("moved back");
  // Choosing the folder again on the Folders page says that folder once.
  dialogs.boxes.clear();
  f.comboFolders.SetItemIndex(1);
  SendMessageA(GetParent(f.comboFolders.Handle), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(f.comboFolders.Handle), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(f.comboFolders.Handle));
  EXPECT_TRUE(dialogs.boxes.empty());
  f.comboFolders.SetItemIndex(0);
  SendMessageA(GetParent(f.comboFolders.Handle), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(f.comboFolders.Handle), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(f.comboFolders.Handle));
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find("\"Programs\"")) << dialogs.boxes[0].text;
  EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find("\"Bob\"")) << dialogs.boxes[0].text;
  EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find(PolicyFileName)) << dialogs.boxes[0].text;
}

TEST_F(MainWindowTest, AWriteThatFailsPutsTheControlBackAndSaysWhy) {
  // A user made behind the console's back whose setting keys lie beyond the
  // registry's path limit: reads find nothing, every write fails.
  const std::string longName(200, 'x');
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  LoadPolicyFile();
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.CreateKey(UserKey(longName));
  }
  UnloadPolicyFile();
  TfrmMain &f = Start();
  int index = f.lvUsers.ItemCaption(0) == longName ? 0 : 1;
  f.lvUsers.SetSelected(index);
  ASSERT_EQ(longName, f.lblName.Caption());
  dialogs.boxes.clear();
  struct {
    TCheckBox *box;
    const char *value; // the write that fails
    bool stored;       // what the box shows afterwards: what the file holds
  } cases[] = {{&f.chkNoRun, "NoRun", false},
               {&f.chkNoSettings, "NoSetFolders", false},
               // "NoConfigure" itself lies on a shorter path and is stored;
               // the first Control Panel value it also sets is not.
               {&f.chkNoConfigure, "NoDispSettingsPage", true}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.value);
    dialogs.boxes.clear();
    Click(*c.box);
    EXPECT_EQ(c.stored, c.box->Checked());
    EXPECT_TRUE(c.box->Enabled());
    ASSERT_EQ(1u, dialogs.boxes.size());
    EXPECT_EQ(std::string("Failed to set data for '") + c.value + "'", dialogs.boxes[0].text);
  }
  // A drive clicked is deselected again.
  TDriveList &l = f.lstHideDrives;
  ASSERT_GT(l.Count(), 0);
  dialogs.boxes.clear();
  ClickItem(l, 0);
  EXPECT_FALSE(l.Selected(0));
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_EQ("Failed to set data for 'NoDrives'", dialogs.boxes[0].text);
  // Ann is not touched by any of it.
  f.lvUsers.SetSelected(1 - index);
  EXPECT_TRUE(dialogs.boxes.size() == 1u);
  Click(f.chkNoRun);
  EXPECT_TRUE(f.chkNoRun.Checked());
  EXPECT_EQ(1u, GetDword("Ann", kExplorer, "NoRun"));
}
} // namespace
