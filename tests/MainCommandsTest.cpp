// The main window's user commands, the lockdown switch and the about box.
#include "MainWindowFixture.h"

#include "HVRegistry.h"
#include "Lockdown.h"
#include "Strings.h"
#include "resource.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

namespace {
// The path is the Windows directory followed directly by "Profiles\" and the name, with no
// separator added before "Profiles". For example, "Vic1" gives WindowsDirectory() +
// "Profiles\Vic1". The tests compare this against the window's texts and check it on disk.
std::string ProfileOf(const std::string &name) { return WindowsDirectory() + "Profiles\\" + name; }

class CommandsTest : public MainWindowTest {
protected:
  // The command is sent, not posted, so the whole removal has finished when this returns. That
  // includes every scripted box, so dialogs.boxes and the registry can be checked at once.
  void Remove() { SendMessageA(form->Handle, WM_COMMAND, MAKEWPARAM(IDM_REMOVEUSER, 0), 0); }
  // The names are read from the global user list in its own order, so comparisons check order as
  // well as membership.
  std::vector<std::string> Names() const {
    std::vector<std::string> r;
    for (int i = 0; i < Users->Count(); ++i) r.push_back(Users->Items(i).Name);
    return r;
  }
  // Puts the machine into the state the switch tests treat as on. UserProfiles becomes the 4 raw
  // bytes of a DWORD 1, and NetworkPath becomes the policy file name.
  static void TurnOnForTest() {
    DWORD one = 1;
    SetRawValue(HKEY_LOCAL_MACHINE, "Network\\Logon", "UserProfiles", REG_DWORD,
                std::string(reinterpret_cast<const char *>(&one), 4));
    SetRawValue(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\control\\Update", "NetworkPath",
                REG_SZ, PolicyFileName);
  }
  // GetWindowRect gives screen coordinates. Mapping both corners (two POINTs) into the parent
  // makes a one-pixel move of the control show as left+1 and top+1.
  static RECT Place(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT *>(&r), 2);
    return r;
  }
  // As the mouse does it: the static reports the click to the window.
  static void ClickSwitch(TfrmMain &f) {
    // The point (5,5) lies inside the static. The down and up messages are sent in that order, as
    // a real click would give them.
    SendMessageA(f.imgOnOff.Handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(f.imgOnOff.Handle, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  }
  // Returns 0xFFFFFFFF when the value is missing, is not REG_DWORD or is not 4 bytes long. A check
  // expecting 0 or 1 then fails instead of passing on absent data.
  static DWORD Machine(const char *key, const char *name) {
    DWORD type = 0, v = 0xFFFFFFFF;
    std::string data;
    GetRawValue(HKEY_LOCAL_MACHINE, key, name, type, data);
    if (type == REG_DWORD && data.size() == 4) memcpy(&v, data.data(), 4);
    return v;
  }
  static bool HasMachineValue(const char *key, const char *name) {
    // type starts at 0, which is REG_NONE, so the value counts as absent unless GetRawValue
    // reports a type for it.
    DWORD type = 0;
    std::string data;
    GetRawValue(HKEY_LOCAL_MACHINE, key, name, type, data);
    return type != REG_NONE;
  }
  // These texts are compared whole, so any change to the window's wording must be made here too.
  static std::string ConfirmText(const std::string &name) {
    return "Are you sure you want to remove the following user: " + name + "?";
  }
  static std::string FolderText(const std::string &dir) {
    return "Do you want to remove the user's profile directory: " + dir +
           "?  WARNING: All subdirectories and files in the path will be deleted!";
  }
};

TEST_F(CommandsTest, RemoveAsksItsQuestionsAndDoesWhatTheAnswersSay) {
  // Each case scripts the answers in the order the boxes appear. The first box is the
  // confirmation; the folder question comes only after Yes. Cancel or No at the first box keep
  // everything. Yes then Cancel or No removes the user but keeps the folder. Yes twice moves the
  // folder into the trash.
  struct {
    std::vector<int> answers;
    bool removed, folderTrashed;
  } cases[] = {{{IDCANCEL}, false, false},        {{IDNO}, false, false},
               {{IDYES, IDCANCEL}, true, false},  {{IDYES, IDNO}, true, false},
               {{IDYES, IDYES}, true, true}};
  // With an empty trash folder, the trashed-file path would become "\files\..." at the drive root,
  // and that check would mean nothing.
  ASSERT_FALSE(TrashFolder().empty());
  std::string trash = TrashFolder() + "\\files";
  int n = 0;
  for (auto &c : cases) {
    // A fresh name in each round (Vic1 to Vic5) keeps leftovers of an earlier round, such as a
    // trashed folder, from satisfying a later check.
    std::string victim = "Vic" + std::to_string(++n);
    SCOPED_TRACE(victim);
    DeleteFileA(PolicyFileName.c_str());
    ASSERT_TRUE(MakePolicyFile({"Ann", victim.c_str()}));
    WriteFileBytes(ProfileOf(victim) + "\\note.txt", "keep me?");
    TfrmMain &f = Start();
    // MakePolicyFile lists its names in order, so row 1 is the victim; the ASSERT confirms that
    // the window agrees.
    f.lvUsers.SetSelected(1);
    ASSERT_EQ(victim, CurrentUser->Name);
    dialogs.boxes.clear();
    dialogs.answers = c.answers;
    Remove();
    // The box count equals the answer count, so no box appeared beyond those scripted.
    ASSERT_EQ(c.answers.size(), dialogs.boxes.size());
    EXPECT_EQ(ConfirmText(victim), dialogs.boxes[0].text);
    EXPECT_EQ("Confirm", dialogs.boxes[0].caption);
    // The mask keeps only the button and icon bits (MB_YESNOCANCEL 0x3 | MB_ICONQUESTION 0x20 =
    // 0x23). It drops bits above 0xFF, such as the default-button choice.
    EXPECT_EQ(static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION), dialogs.boxes[0].flags & 0xFF);
    if (c.answers.size() > 1) {
      EXPECT_EQ(FolderText(ProfileOf(victim)), dialogs.boxes[1].text);
    }
    if (c.removed) {
      EXPECT_EQ(std::vector<std::string>{"Ann"}, Names());
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UserKey(victim)));
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::string(kProfileListKey) + "\\" + victim));
      EXPECT_EQ(1, f.lvUsers.Count());
      EXPECT_EQ(-1, f.lvUsers.Selected()); // blank pages, nothing selected
      EXPECT_EQ(nullptr, CurrentUser);
      EXPECT_FALSE(f.chkNoRun.Enabled());
      // After a removal nothing is selected, so clicking the disabled check box must leave every
      // value under the users key as it was.
      std::vector<std::string> before = ValuesBelow(UsersKeyName);
      Click(f.chkNoRun);
      EXPECT_EQ(before, ValuesBelow(UsersKeyName));
    } else {
      EXPECT_EQ((std::vector<std::string>{"Ann", victim}), Names());
      EXPECT_EQ(1, f.lvUsers.Selected());
    }
    // The folder stays exactly when it was not trashed, and the note appears under
    // trash\files\<victim> exactly when it was.
    EXPECT_EQ(!c.folderTrashed, FolderExists(ProfileOf(victim)));
    EXPECT_EQ(c.folderTrashed, FileExists(trash + "\\" + victim + "\\note.txt"));
    // The window is closed and the fixture's form released, so the next round's Start builds a new
    // window from the new file.
    f.Close();
    form.reset();
  }
}

// The folder routine refuses a folder that is gone; the window says so, and
// the user goes all the same.
TEST_F(CommandsTest, AProfileFolderThatIsGoneIsSaidByTheWindow) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Vic"}));
  // The folder is removed after the file is made, so the profile-list entry still names a path
  // that no longer exists.
  RemoveTree(ProfileOf("Vic"));
  TfrmMain &f = Start();
  f.lvUsers.SetSelected(1);
  ASSERT_EQ("Vic", CurrentUser->Name);
  dialogs.boxes.clear();
  dialogs.answers = {IDYES, IDYES};
  Remove();
  // Both scripted answers are used by the first two boxes. The third box is the missing-folder
  // warning, which is only acknowledged.
  ASSERT_EQ(3u, dialogs.boxes.size());
  EXPECT_EQ(FolderText(ProfileOf("Vic")), dialogs.boxes[1].text);
  EXPECT_EQ("Directory to delete not found.", dialogs.boxes[2].text);
  EXPECT_EQ("Warning", dialogs.boxes[2].caption);
  EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONWARNING), dialogs.boxes[2].flags & 0xFF);
  EXPECT_EQ(std::vector<std::string>{"Ann"}, Names());
  f.Close();
}

TEST_F(CommandsTest, RemoveRefusesWithoutSelectionAndForTheLastUser) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob"}));
  TfrmMain &f = Start();
  // With no row selected, the command shows one exclamation box and no confirmation. Here the
  // flags are compared whole, not masked.
  f.lvUsers.SetSelected(-1);
  Remove();
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_EQ("Select a User to Remove", dialogs.boxes[0].text);
  EXPECT_EQ("Remove User", dialogs.boxes[0].caption);
  EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION), dialogs.boxes[0].flags);

  dialogs.boxes.clear();
  dialogs.answers = {IDYES, IDNO};
  f.lvUsers.SetSelected(0);
  // Yes then No removes the first user through the tool button but keeps that user's folder.
  SendMessageA(f.SpeedButton2.Handle, BM_CLICK, 0, 0); // the tool button does the same
  EXPECT_EQ(std::vector<std::string>{"Bob"}, Names());

  dialogs.boxes.clear();
  dialogs.answers = {IDYES, IDYES};
  // With one user left, the refusal comes before any confirmation. There is only one box although
  // two Yes answers are scripted, and the remaining user's folder is untouched.
  f.lvUsers.SetSelected(0);
  Remove();
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_EQ("You Must Keep at Least one User in the List", dialogs.boxes[0].text);
  EXPECT_EQ("Remove User", dialogs.boxes[0].caption);
  EXPECT_EQ(std::vector<std::string>{"Bob"}, Names());
  EXPECT_TRUE(FolderExists(ProfileOf("Bob")));
}

// A file with many users: the list shows them all in the file's order with
// their pictures (the first screenful read at once, the others as the view
// asks for them or the console is idle, always in list order), a selection
// anywhere shows that user, showing writes nothing, and a removal far down
// the list leaves the list in step.
TEST_F(CommandsTest, TenThousandUsersAreListedShownAndRefreshed) {
  AssociateIcons();
  const int kUsers = 10000;
  // "%05d" gives names "U00000" to "U09999", 6 characters plus the terminator, well inside 16. The
  // names also sort in list order.
  auto name = [](int i) {
    char n[16];
    std::snprintf(n, sizeof n, "U%05d", i);
    return std::string(n);
  };
  const std::string icon = TestFolder() + "default.ico";
  // Users 0, 5000 and the last get a real picture. User 4999 names a file that does not exist, so
  // it must fall back to the default picture.
  const std::map<int, std::string> icons = {
      {0, icon}, {4999, "C:\\missing.ico"}, {5000, icon}, {kUsers - 1, icon}};
  {
    // The block scope ends the file and registry objects once Commit has written the users, before
    // the window loads the file.
    TPolicyFile file;
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    for (int i = 0; i < kUsers; ++i) reg.CreateKey(UserKey(name(i)));
    for (auto &ic : icons)
      SetRawValue(HKEY_LOCAL_MACHINE, UserKey(name(ic.first)) + "\\" + kPreferences, "UserIcon",
                  REG_SZ, ic.second);
    SetDword(name(5000), kExplorer, "NoRun", 1);
    ASSERT_TRUE(file.Commit());
  }
  LoadPolicyFile();
  // This snapshot is taken before the window starts. Comparing it at the end shows that listing
  // and showing users wrote nothing.
  std::vector<std::string> before = ValuesBelow(UsersKeyName);
  UnloadPolicyFile();

  TfrmMain &f = Start();
  ASSERT_EQ(kUsers, f.lvUsers.Count());
  // At start there are two images: the default picture and user 0's. Asking for row 5000 reads
  // rows 1 to 5000 in order first. User 4999's missing file maps to 0 and adds nothing, so user
  // 5000's picture becomes image 2.
  EXPECT_EQ(2, f.LargeUsers.Count());
  // Asked for out of turn, a picture still comes after those before it.
  EXPECT_EQ(2, f.lvUsers.ItemImage(5000));
  EXPECT_FALSE(f.ListPictures.AllRead());
  // Idle moments read the rest.
  ASSERT_TRUE(app->OnIdle);
  int idle = 0;
  while (app->OnIdle()) ++idle;
  EXPECT_GT(idle, 10);
  EXPECT_TRUE(f.ListPictures.AllRead());
  // The default picture first, then one image for each user with a picture.
  EXPECT_EQ(4, f.LargeUsers.Count());
  // The four images are 0 default, 1 for user 0, 2 for user 5000 and 3 for the last user. Every
  // other row, user 4999 included, shows 0.
  struct {
    int item, image;
  } images[] = {{0, 1}, {1, 0}, {4999, 0}, {5000, 2}, {5001, 0}, {kUsers - 1, 3}};
  for (auto &c : images) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(name(c.item), f.lvUsers.ItemCaption(c.item));
    EXPECT_EQ(c.image, f.lvUsers.ItemImage(c.item));
  }
  // A step of 997 samples captions across the whole list without reading every row.
  for (int i = 0; i < kUsers; i += 997) EXPECT_EQ(name(i), f.lvUsers.ItemCaption(i));

  ASSERT_EQ(name(0), f.lblName.Caption());
  struct {
    int item;
    bool noRun, picture;
  } shown[] = {{5000, true, true}, {4999, false, false}, {kUsers - 1, false, true}, {1, false, false}};
  for (auto &c : shown) {
    SCOPED_TRACE(c.item);
    f.lvUsers.SetSelected(c.item);
    EXPECT_EQ(c.item, f.lvUsers.Selected());
    ASSERT_NE(nullptr, CurrentUser);
    EXPECT_EQ(name(c.item), CurrentUser->Name);
    EXPECT_EQ(name(c.item), f.lblName.Caption());
    EXPECT_EQ(name(c.item), f.lblSelection.Caption());
    EXPECT_EQ(c.noRun, f.chkNoRun.Checked());
    EXPECT_EQ(c.picture, !f.imgUserIcon.Picture.Empty());
    EXPECT_TRUE(f.chkNoRun.Enabled());
  }
  f.lvUsers.SetSelected(-1);
  EXPECT_EQ(nullptr, CurrentUser);
  EXPECT_FALSE(f.chkNoRun.Enabled());
  EXPECT_EQ(before, ValuesBelow(UsersKeyName));

  // A removal far down: the list is filled again, without the user, blank.
  f.lvUsers.SetSelected(5000);
  dialogs.boxes.clear();
  dialogs.answers = {IDYES, IDNO};
  Remove();
  ASSERT_FALSE(dialogs.boxes.empty());
  EXPECT_EQ(ConfirmText(name(5000)), dialogs.boxes[0].text);
  ASSERT_EQ(kUsers - 1, Users->Count());
  ASSERT_EQ(kUsers - 1, f.lvUsers.Count());
  EXPECT_EQ(-1, f.lvUsers.Selected());
  EXPECT_EQ(nullptr, CurrentUser);
  for (int item : {4999, 5000, kUsers - 2}) {
    SCOPED_TRACE(item);
    EXPECT_EQ(Users->Items(item).Name, f.lvUsers.ItemCaption(item));
  }
  EXPECT_EQ(name(5001), f.lvUsers.ItemCaption(5000));
  EXPECT_EQ(0, f.lvUsers.ItemImage(5000));
  EXPECT_EQ(2, f.lvUsers.ItemImage(kUsers - 2));
  // Pictures are read as the list asks for them, also after the refill; once
  // the last is read, rebuilding has let no images pile up.
  EXPECT_EQ(3, f.LargeUsers.Count());
  // Rows after the removed user moved up by one, so row 9998 shows the last name, U09999.
  f.lvUsers.SetSelected(kUsers - 2);
  ASSERT_NE(nullptr, CurrentUser);
  EXPECT_EQ(name(kUsers - 1), f.lblName.Caption());
  f.Close();
}

TEST_F(CommandsTest, OnlyAUsersOwnFolderInProfilesIsEverDeleted) {
  // Profile-list entries that point elsewhere: never deleted, and no question.
  CreateDirectoryA("C:\\precious", nullptr);
  WriteFileBytes("C:\\precious\\data.txt", "x");
  // 257 characters is room for the longest user name GetUserNameA returns plus its terminator.
  char me[257] = "";
  DWORD size = sizeof me;
  ASSERT_TRUE(GetUserNameA(me, &size));
  const std::string profiles = WindowsDirectory() + "Profiles\\";
  // Only an entry naming exactly Profiles\<user>, and not also named by another user's entry, gets
  // the folder question. Every other case gets a Warning that contains "is kept" and the path, and
  // nothing is deleted.
  struct {
    const char *user;
    std::string dir;
    bool asked;
    std::string annEntry; // Ann's profile-list entry, when not her own folder
  } cases[] = {
      {"Ed", "C:\\precious", false},
      {"Ed", profiles + "Ann", false},             // listed Ann's own folder
      {"Ed", profiles + "ANN\\", false},          // the same, spelt otherwise
      {"Ed", profiles + "Ed", false, profiles + "Ed"}, // named by Ann's entry too
      {"Ed", profiles + "Other", false},           // in Profiles, but not Ed's name
      {"Ed", profiles + "Ed", true},               // Ed's own: asked, and Yes deletes it
      {"Ed", WindowsDirectory() + "Profiles", false},
      {"Ed", WindowsDirectory() + "Profiles\\Ann\\sub", false},
      {"Ed", WindowsDirectory() + "Profiles\\..\\Profiles\\Ann", false},
      {"Ed", WindowsDirectory() + "Profiles\\" + me, false}, // the logged-on user's own
      {me, WindowsDirectory() + "Profiles\\" + me, false},
      {"Ed", "", true}, // no entry: the question with an empty path, Yes deletes nothing
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.dir);
    DeleteFileA(PolicyFileName.c_str());
    ASSERT_TRUE(MakePolicyFile({"Ann", c.user}));
    // These folders are made again in every round, so the final checks would catch any round that
    // deleted them.
    CreateDirectoryA((WindowsDirectory() + "Profiles\\" + me).c_str(), nullptr);
    CreateDirectoryA((WindowsDirectory() + "Profiles\\Ann\\sub").c_str(), nullptr);
    CreateDirectoryA((profiles + "Other").c_str(), nullptr);
    if (c.asked && !c.dir.empty()) CreateDirectoryA(c.dir.c_str(), nullptr);
    TfrmMain &f = Start();
    // The entries are written after Start, so the removal has to read the profile list when it
    // runs, not when the window loaded.
    if (!c.annEntry.empty())
      SetRawValue(HKEY_LOCAL_MACHINE, std::string(kProfileListKey) + "\\Ann", kProfileImagePath,
                  REG_SZ, c.annEntry);
    if (c.dir.empty())
      RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kProfileListKey) + "\\" + c.user).c_str());
    else
      SetRawValue(HKEY_LOCAL_MACHINE, std::string(kProfileListKey) + "\\" + c.user,
                  kProfileImagePath, REG_SZ, c.dir);
    // The case-insensitive match finds the row of the user being removed, since the logged-on
    // user's name may sort before or after the other user.
    int index = SameText(f.lvUsers.ItemCaption(0), c.user) ? 0 : 1;
    f.lvUsers.SetSelected(index);
    dialogs.boxes.clear();
    dialogs.answers = {IDYES, IDYES};
    Remove();
    // There are always two boxes: the confirmation, then either the folder question or the
    // warning.
    ASSERT_EQ(2u, dialogs.boxes.size());
    if (c.asked) {
      EXPECT_EQ(FolderText(c.dir), dialogs.boxes[1].text);
      if (!c.dir.empty()) EXPECT_FALSE(FolderExists(c.dir));
    } else {
      EXPECT_EQ("Warning", dialogs.boxes[1].caption);
      EXPECT_NE(std::string::npos, dialogs.boxes[1].text.find("is kept"));
      EXPECT_NE(std::string::npos, dialogs.boxes[1].text.find(c.dir));
    }
    EXPECT_EQ(std::vector<std::string>{"Ann"}, Names()); // the user goes all the same
    EXPECT_TRUE(FileExists("C:\\precious\\data.txt"));
    EXPECT_TRUE(FolderExists(WindowsDirectory() + "Profiles\\Ann\\sub"));
    EXPECT_TRUE(FolderExists(WindowsDirectory() + "Profiles\\" + me));
    EXPECT_TRUE(FolderExists(profiles + "Other"));
    f.Close();
    form.reset();
  }
}

TEST_F(CommandsTest, TheSwitchTurnsTheLockdownOffAndOnAgain) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TurnOnForTest();
  TfrmMain &f = Start();
  // A raised bevel is the on state. The first click lowers it, moves the image by one pixel and
  // changes its icon.
  ASSERT_EQ(TBevel::bsRaised, f.bevelOnOff.Style());
  EXPECT_EQ("Click Here to Turn Quorvane On and Off", f.Hints.Text(f.imgOnOff.Handle));
  RECT start = Place(f.imgOnOff.Handle);
  HICON onPicture = f.imgOnOff.Icon();

  ClickSwitch(f);
  EXPECT_EQ(TBevel::bsLowered, f.bevelOnOff.Style());
  EXPECT_EQ("Windows 95 will NOT start up with Quorvane restrictions", f.lblOnOff.Caption());
  RECT off = Place(f.imgOnOff.Handle);
  EXPECT_EQ(start.left + 1, off.left);
  EXPECT_EQ(start.top + 1, off.top);
  EXPECT_NE(onPicture, f.imgOnOff.Icon());
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_EQ("Quorvane", dialogs.boxes[0].caption);
  EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONINFORMATION), dialogs.boxes[0].flags);
  // find(...) == 0 checks only that the text begins with this prefix; the rest of the message is
  // not compared.
  EXPECT_EQ(0u, dialogs.boxes[0].text.find("Windows will no longer start-up with Quorvane.  You "
                                           "must restart Windows for this change to take effect.  "
                                           "\r\n\r\nWindows may prompt you"));
  // Turning off zeroes UserProfiles and UpdateMode and removes the other values. Turning on again
  // writes 1, 2 and 1 and adds the Run entry.
  EXPECT_EQ(0u, Machine("Network\\Logon", "UserProfiles"));
  EXPECT_EQ(0u, Machine("System\\CurrentControlSet\\control\\Update", "UpdateMode"));
  EXPECT_FALSE(HasMachineValue("System\\CurrentControlSet\\control\\Update", "NetworkPath"));
  EXPECT_FALSE(HasMachineValue("System\\CurrentControlSet\\control\\Update", "Verbose"));
  EXPECT_FALSE(HasMachineValue("Network\\Logon", "username"));
  EXPECT_FALSE(HasMachineValue("Software\\Microsoft\\Windows\\CurrentVersion\\Run", "QVTray"));
  EXPECT_EQ(1, GetStartupMode());

  dialogs.boxes.clear();
  ClickSwitch(f);
  EXPECT_EQ(TBevel::bsRaised, f.bevelOnOff.Style());
  EXPECT_EQ("Windows 95 will start up with Quorvane restrictions", f.lblOnOff.Caption());
  RECT back = Place(f.imgOnOff.Handle);
  EXPECT_EQ(start.left, back.left);
  EXPECT_EQ(start.top, back.top);
  ASSERT_EQ(1u, dialogs.boxes.size());
  EXPECT_EQ(0u, dialogs.boxes[0].text.find("Windows will now start-up with Quorvane restrictions "
                                           "in effect.  You must restart Windows for this change "
                                           "to take effect.  \r\n\r\nWindows will prompt you"));
  EXPECT_EQ(0, GetStartupMode());
  EXPECT_EQ(1u, Machine("Network\\Logon", "UserProfiles"));
  EXPECT_EQ(2u, Machine("System\\CurrentControlSet\\control\\Update", "UpdateMode"));
  EXPECT_EQ(1u, Machine("System\\CurrentControlSet\\control\\Update", "Verbose"));
  EXPECT_TRUE(HasMachineValue("Software\\Microsoft\\Windows\\CurrentVersion\\Run", "QVTray"));
  // The Run entry the switch added is deleted so it does not remain on the machine after the test.
  RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                     "QVTray");
}

TEST_F(CommandsTest, TheSwitchDecidesByWhatItShows) {
  // Switched off elsewhere while the console shows on: a click turns off again.
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TurnOnForTest();
  TfrmMain &f = Start();
  // TurnOff runs after Start, so the window still shows the on state it read at start.
  TurnOff();
  ClickSwitch(f);
  EXPECT_EQ(TBevel::bsLowered, f.bevelOnOff.Style());
  EXPECT_EQ(1, GetStartupMode());
}

TEST_F(CommandsTest, TheAboutBoxShowsItsCaptionAndClosesWithEsc) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TfrmMain &f = Start();
  app->SetTitle("Quorvane Test");
  // The timer callback is a captureless lambda turned into a TIMERPROC, so it shares results
  // through statics. seen is reset for each run.
  static std::string caption, product, version;
  static bool seen;
  seen = false;
  // SendMessage blocks inside the modal box's own loop. This thread timer fires in that loop,
  // finds the box by the dialog class and its caption "About " plus the title, reads two fields
  // once, and closes the box.
  UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) CALLBACK {
    HWND box = FindWindowA("#32770", "About Quorvane Test");
    if (!box || seen) return;
    seen = true;
    char buf[256];
    GetWindowTextA(GetDlgItem(box, IDC_ABOUT_PRODUCTNAME), buf, sizeof buf);
    product = buf;
    GetWindowTextA(GetDlgItem(box, IDC_ABOUT_VERSION), buf, sizeof buf);
    version = buf;
    SendMessageA(box, WM_COMMAND, IDCANCEL, 0); // Esc
  });
  SendMessageA(f.Handle, WM_COMMAND, MAKEWPARAM(IDM_ABOUT, 0), 0);
  KillTimer(nullptr, timer);
  EXPECT_TRUE(seen);
  EXPECT_EQ("Quorvane", product);
  EXPECT_EQ("1.0", version);
  // Once the modal box is gone, the main window must be enabled again. No box went through the
  // scripted dialog service.
  EXPECT_TRUE(IsWindowEnabled(f.Handle));
  EXPECT_TRUE(dialogs.boxes.empty());
}
// A box of this process with the caption given whose text begins with start;
// null when none shows within 30 s.
HWND WaitForBox(const char *caption, const std::string &start) {
  // Polls every 20 ms for up to 30000 ms. The unsigned GetTickCount difference stays correct
  // across counter wraparound.
  for (DWORD begun = GetTickCount(); GetTickCount() - begun < 30000; Sleep(20)) {
    HWND box = nullptr;
    while ((box = FindWindowExA(nullptr, box, "#32770", caption)) != nullptr) {
      DWORD pid = 0;
      GetWindowThreadProcessId(box, &pid);
      char text[512] = "";
      GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
      // The process id check skips boxes of other processes that have the same class and caption.
      if (pid == GetCurrentProcessId() && IsWindowVisible(box) &&
          std::string(text).compare(0, start.size(), start) == 0)
        return box;
    }
  }
  return nullptr;
}

// The console ended from outside while a question of Remove User is up, as
// the uninstaller ends it (cancel-mode, then close, posted) or as Windows
// does at the end of the session: real boxes, the real message loop.
class CloseWhileAskedTest : public CommandsTest {
protected:
  // The main thread posts the command and runs the real loop. The outsider thread finds the real
  // box, optionally clicks Yes to reach the folder question, then ends the console either way.
  // Afterwards the file must be unchanged apart from the change made earlier.
  void Run(bool atFolderQuestion, bool endOfSession) {
    ASSERT_TRUE(MakePolicyFile({"Ann", "Bob"}));
    CreateDirectoryA(ProfileOf("Bob").c_str(), nullptr);
    WriteFileBytes(ProfileOf("Bob") + "\\keep.txt", "x");
    TfrmMain &f = Start();
    f.lvUsers.SetSelected(1);
    ASSERT_EQ("Bob", f.lblName.Caption());
    Click(f.chkNoRun); // a change made before the close
    // From here on the message boxes are real windows, which the outsider thread can find and
    // click.
    SetDialogService(nullptr); // the real boxes from here on
    HWND main = f.Handle;
    // These flags are written on the outsider thread and read by the main thread after join.
    std::atomic<bool> closed{false}, boxStayed{false};
    std::thread outsider([&] {
      HWND box = WaitForBox("Confirm", "Are you sure you want to remove");
      if (box && atFolderQuestion) {
        SendMessageA(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
        box = WaitForBox("Confirm", "Do you want to remove the user's profile directory");
      }
      if (!box) return;
      if (endOfSession) {
        DWORD_PTR r = 0;
        // The timeouts keep the outsider from blocking forever if the main thread does not answer.
        SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 10000, &r);
        SendMessageTimeoutA(main, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 10000, &r);
      } else {
        PostMessageA(main, WM_CANCELMODE, 0, 0);
        PostMessageA(main, WM_CLOSE, 0, 0);
      }
      closed = true;
      // A box left up would hold the loop for ever: answered, and noted.
      for (DWORD begun = GetTickCount(); IsWindow(box) && GetTickCount() - begun < 20000;)
        Sleep(20);
      if (IsWindow(box)) {
        boxStayed = true;
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
      }
    });
    // The command is posted, not sent, so the removal and its boxes run inside app->Run under the
    // real loop.
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDM_REMOVEUSER, 0), 0);
    app->Run();
    outsider.join();
    SetDialogService(&dialogs);
    ASSERT_TRUE(closed) << "no question showed";
    EXPECT_FALSE(boxStayed);
    EXPECT_TRUE(f.Closed());
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(nullptr, Users.get());
    // gtest builds the streamed message only when the check fails, so boxes[0] is read only when
    // the list is not empty.
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text;
    // The file on disk: nobody removed, the change made before kept, Bob's
    // folder untouched.
    EXPECT_EQ((std::vector<std::string>{"Ann", "Bob"}), UsersInFile());
    LoadPolicyFile();
    // The NoRun change made before the close must be in the file, even though the removal was
    // abandoned.
    EXPECT_EQ(1u, GetDword("Bob", kExplorer, "NoRun"));
    UnloadPolicyFile();
    EXPECT_TRUE(FileExists(ProfileOf("Bob") + "\\keep.txt"));
  }
};

TEST_F(CloseWhileAskedTest, TheUninstallersCloseAtTheFirstQuestion) { Run(false, false); }
TEST_F(CloseWhileAskedTest, TheUninstallersCloseAtTheFolderQuestion) { Run(true, false); }
TEST_F(CloseWhileAskedTest, TheEndOfTheSessionAtTheFolderQuestion) { Run(true, true); }

} // namespace

namespace {
TEST_F(CommandsTest, AHalfMadeUserIsNamedAtTheStartAndRemovedOrKeptAsTheAnswerSays) {
  for (int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
    DeleteFileA(PolicyFileName.c_str());
    ASSERT_TRUE(MakePolicyFile({"Ann"}));
    // The old folder is cleared first, so the folder checked below is the one AddUser made.
    RemoveTree(ProfileOf("Bea"));
    {
      // What a console killed while it created Bea left in the file.
      TPolicyFile file;
      TUsers users;
      // The user is committed with the ToBeFinished mark, leaving the file as an interrupted
      // creation would.
      users.AddUser("Bea", TUsers::ToBeFinished);
      ASSERT_TRUE(file.Commit());
    }
    ASSERT_TRUE(FolderExists(ProfileOf("Bea")));
    dialogs.boxes.clear();
    dialogs.answers = {answer};
    TfrmMain &f = Start();
    // Start itself shows the question, a single Yes/No box answered by the scripted answer.
    ASSERT_EQ(1u, dialogs.boxes.size());
    EXPECT_EQ("A Quorvane session that did not end properly was creating the user \"Bea\", who may "
              "lack settings, folders or shortcuts, and is not let in at logon until this is "
              "decided.\n\nDo you want to remove this user?  Yes: the user is removed with its "
              "profile-list entry and the profile folder \"" +
                  ProfileOf("Bea") + "\" made for it.  No: the user is kept as it is; check its settings.",
              dialogs.boxes[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION), dialogs.boxes[0].flags & 0xFF);
    // Either answer clears the creation mark. Yes removes the user, its profile-list entry and its
    // folder; No keeps all three.
    EXPECT_EQ("", UserBeingCreated());
    bool kept = answer == IDNO;
    EXPECT_EQ(kept ? std::vector<std::string>({"Ann", "Bea"}) : std::vector<std::string>({"Ann"}), Names());
    EXPECT_EQ(kept ? 2 : 1, f.lvUsers.Count());
    EXPECT_EQ(kept, FolderExists(ProfileOf("Bea")));
    EXPECT_EQ(kept, KeyExists(HKEY_LOCAL_MACHINE, std::string(kProfileListKey) + "\\Bea"));
    // Closed without ending this thread's message loop: the next start runs one.
    app->MainForm = nullptr;
    f.Close();
    form.reset();
    // The answer is in the file: the next start asks nothing.
    dialogs.boxes.clear();
    Start();
    // No box on the second start shows that the decision was written to the file.
    EXPECT_TRUE(dialogs.boxes.empty());
    app->MainForm = nullptr;
    form->Close();
    form.reset();
    EXPECT_EQ(kept ? 2u : 1u, UsersInFile().size());
  }
}
} // namespace
