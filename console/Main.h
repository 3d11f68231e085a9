#pragma once
// TfrmMain: the console's main window, its start-up and its close.
#include "BitBtn.h"
#include "Controls.h"
#include "DriveCtl.h"
#include "BrowseDirectoryDlg.h"
#include "ComboBox.h"
#include "FolderView.h"
#include "Form.h"
#include "JustOne.h"
#include "ListBox.h"
#include "ListView.h"
#include "UserPictures.h"
#include "PageControl.h"
#include "FileDialogs.h"
#include "Handles.h"
#include "Hints.h"
#include "Icon.h"
#include "Picture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ERegistryException;
class TPolicyFile;
class TUser;
class TUsers;

class TfrmMain : public TForm {
public:
  TfrmMain();
  ~TfrmMain() override;

  TBevel Bevel1, Bevel2, bevelOnOff;
  TSpeedButton SpeedButton1, SpeedButton2;
  TImage imgOnOff;
  TLabel lblOnOff, Label2, lblSelection;
  TListView lvUsers;
  TPageControl PageControl1;
  TImageList LargeUsers{32, 32};
  TUserPictures UserPictures{LargeUsers};
  TListPictures ListPictures{UserPictures}; // lvUsers' pictures, read as needed
  TTimer Timer1{*this, 750};
  TIcon imgOn, imgOff; // the switch's two pictures
  TOpenDialog OpenDialog1;
  THints Hints;

  // User page
  TLabel lblName;
  TBevel bevelIcon;
  TPictureImage imgUserIcon;
  // Programs page
  TLabel Label9;
  TCheckBox chkRestrictApps;
  // Each item's object is its TAppEntry, which the list owns.
  TListBox lstApplications;
  TBitBtn btnAddApplication, btnRemoveApplication;
  // Win 95 Restrictions page
  TCheckBox chkNoRun, chkNoFind, chkNoSettings, chkNoDesktop, chkNoRegEdit, chkNoDOS, chkNoSDOM,
      chkNoConfigure;
  // Hidden Drives page
  TDriveList lstHideDrives;
  // Win 95 Folders page
  TLabel Label3;
  TComboBox comboFolders;
  TEdit txtFolderPath;
  TSpeedButton btnBrowseDir, btnExploreCustomFolder;
  TFolderView fvCustomFolder;
  TBitBtn btnAddShortcut, btnAddFolder, btnRemoveItem, btnAdvanced;
  TBrowseDirectoryDlg BrowseDir1;
  // The program the Explore button starts with the folder: the Windows
  // folder's explorer.exe (a test puts a stand-in here).
  std::string ExplorerProgram;
  // Control Panel page (no tab)
  TCheckBox chkRestrictDisplay, chkPrinters, chkRestrictSystem, chkNetSettings, chkPasswordSettings;

  // Page indexes in PageControl1.
  enum { TabSheet1, TabSheet2, TabSheet3, TabSheet5, TabSheet6, TabSheet7 };

  // Start-up steps other windows provide: the console password check (true:
  // go on) and the first-run set-up (true: the first user exists). Absent
  // steps are passed over.
  std::function<bool()> CheckConsolePassword;
  std::function<bool()> FirstRunSetup;

  void FormCreate();
  void FormClose();
  void Exit1Click();
  void HelpTopics1Click();
  void QuorvanePassword1Click();
  void Timer1Timer();
  bool AppHook(UINT msg, WPARAM wParam, LPARAM lParam);
  // Writes the policy file when the hive changed since the last save; runs
  // after every handler, so that each change is on disk before the next input.
  void SaveChanges();
  // At start-up: a killed console's changes kept as a copy, and the copies
  // kept so far offered one by one.
  void KeepLeftOverChanges();
  void OfferKeptCopies();
  // A user whose creation an earlier session never ended is named, and
  // removed or kept as the administrator says.
  void OfferHalfMadeUser();
  // The policy file's folder cannot be written: nothing can be changed.
  bool ReadOnly() const { return readOnly_; }
  void ShowSwitchState();

  // Makes and attaches what the start-up leaves for later (the pages not
  // shown, the hints, the switch's pictures); every step after the password
  // check finds them complete.
  void CompletePages();
  // The user list and the settings pages (MainPages.cpp).
  void RefreshUserList();
  void lvUsersChange();
  void ClearData();
  void ShowUserSettings();
  void GetUserIcon();
  void IconMouseDown();
  void IconMouseUp();
  void chkRestrictAppsClick();
  void chkNoRunClick();
  void chkNoFindClick();
  void chkNoSettingsClick();
  void chkNoDesktopClick();
  void chkNoRegEditClick();
  void chkNoDOSClick();
  void chkNoSDOMClick();
  void chkNoConfigureClick();
  void chkRestrictDisplayClick();
  void chkPrintersClick();
  void chkRestrictSystemClick();
  void chkNetSettingsClick();
  void chkPasswordSettingsClick();
  void lstHideDrivesClick();
  // The Win 95 Folders page (MainFolders.cpp).
  // Shows the shell folder chosen in comboFolders for CurrentUser; one whose
  // value cannot be read leaves the page blank and is said.
  void ShowFolderPage();
  // The same without the message: its line, or empty when the folder shows.
  std::string FillFolderPage();
  void comboFoldersClick();
  void btnBrowseDirClick();
  void btnExploreCustomFolderClick();
  void btnAddShortcutClick();
  void btnAddFolderClick();
  void btnRemoveItemClick();

  // The Programs page's list and buttons (MainPrograms.cpp).
  void btnAddApplicationClick();
  void btnRemoveApplicationClick();
  // Frees every item's TAppEntry and empties the list.
  void ClearApplicationList();

  // The user commands, the switch and the about box (MainCommands.cpp).
  void NewUserWizard1Click();
  void RemoveUser1Click();
  void imgOnOffClick();
  void AboutQuorvane1Click();

protected:
  void OnInit() override;
  void OnCreate() override { FormCreate(); }
  void OnClose() override { FormClose(); }
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR &result) override;
  bool OnCommand(int code, int id, HWND control) override;
  int HelpContextOf(HWND item) const override;

private:
  // The user page's controls; the other pages are made and attached later,
  // once (CompletePages).
  void AttachUserPage();
  void AttachCommands();
  void AttachPrograms();
  void AttachFolders();
  void ClearFolderPage();
  // Lists CurrentUser's allowed programs into the emptied lstApplications.
  void FillApplicationList();
  // The per-user controls take input only while a user is shown.
  void EnableUserControls(bool enabled);
  // A switch box's click: writes 1 (ticked) or 0 to each of the box's
  // settings; false when nothing was written because no user is shown.
  // A write that fails puts the box back to what is stored (greyed when that
  // cannot be read either) and raises on.
  bool SwitchClick(const TCheckBox &box);
  // Selects the drives whose bits are set in mask.
  void ShowHiddenDrives(int mask);
  // One message that names CurrentUser, the policy file and each reason.
  void SayUnreadable(const std::vector<std::string> &reasons);
  // The user whose unreadable settings were said for the selection now.
  std::string warnedFor_;
  int hook_ = 0;
  std::unique_ptr<TPolicyFile> policyFile_; // open from the start-up to the close
  std::unique_ptr<TUsers> earlyUsers_;      // read while the password was checked
  TIcon windowIcon_;
  TGdiObject<HFONT> boldFont_;
  bool keepChanges_ = false;
  bool readOnly_ = false;
  unsigned long savedChanges_ = 0; // RegistryChangeCount() at the last save
  bool saving_ = false;
  bool comInitialized_ = false;
  bool endingSession_ = false;
  bool pagesComplete_ = false;
};

extern TfrmMain *frmMain;
// The console's users, from the start-up to the close.
extern std::unique_ptr<TUsers> Users;
extern TUser *CurrentUser;
extern bool Updating;
extern bool QuitRequested;
// The switch's state texts.
extern const char kSwitchOnText[];
extern const char kSwitchOffText[];

// A setting that cannot be read, in a line of the message that says so: the
// value's name in the system's words, the registry's own text beside it.
std::string UnreadableReason(const ERegistryException &e);
// The message's text around those lines.
extern const char kUnreadableSettings[];

// The hidden-drive bit of a drive list item (its text begins with the
// letter): 1 for A to 1 << 25 for Z, 0 for anything else.
int DriveBit(const std::string &itemText);

// True while the pages are being filled or no user is selected: handlers
// that write a user's setting do nothing then.
bool IgnoreChanges();

// One of the console's own 32 x 32 icons; the caller frees it.
HICON LoadIconRes(int id);

// Opens the policy file into file; when the file exists but cannot be read,
// says so and returns false (closing then leaves the file exactly as it is).
bool OpenPolicyFileOrSay(std::unique_ptr<TPolicyFile> &file);
