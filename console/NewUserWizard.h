#pragma once
// TfrmWizard: the new-user wizard. Seven pages behind Back and Next collect a
// new user's name, icon, hidden drives, restrictions, allowed programs and
// program folder; nothing is written until Finish creates the user with all
// of it (NewUserFinish.cpp).
#include "Banner.h"
#include "BitBtn.h"
#include "Controls.h"
#include "DriveCtl.h"
#include "FileDialogs.h"
#include "FileView.h"
#include "FolderView.h"
#include "Form.h"
#include "ListBox.h"
#include "ListView.h"
#include "PageControl.h"
#include "Picture.h"
#include "Strings.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TUser;

// The icon file chosen for a new user: kept for the whole console run and
// shared by every wizard opened in it (a new wizard starts from the last
// choice or the last Finish).
extern std::string NewUserIconFile;

// A program added with the Add Program button.
class TAllowedApp : public TObject {
public:
  std::string Path;            // the program's full path
  bool CreateShortcut = false; // a shortcut goes into the new Programs folder
};

// A column of small pictures that grows by one from page to page; nothing more.
class TStepColumn : public TControl {
public:
  int Count = 0;
  bool HandleDrawItem(DRAWITEMSTRUCT *item) override;
};

class TfrmWizard : public TForm {
public:
  explicit TfrmWizard(TForm *owner);
  ~TfrmWizard() override;

  enum { PageName, PageIcon, PageDrives, PageRestrictions, PageApplications, PageStartMenu,
         PageFinish };

  TPageControl PageControl1;
  TButton cmdHelp, cmdCancel, cmdBack, cmdNext, cmdFinish;
  TOpenDialog OpenDialog1;
  TImageList SmallUsers{16, 16};
  TStepColumn Steps[6];

  // PageName: the title in yellow over its navy shadow on a teal band
  TShape Shape1;
  TBannerLabel Label21;
  TLabel Label14;
  TEdit txtName;
  // PageIcon
  TPictureImage imgUserIcon;
  TBevel bevelIcon;
  TButton cmdBrowseIcon;
  TFileView lstviewIcons;
  // PageDrives
  TDriveList lstHideDrives;
  // PageRestrictions
  TCheckBox chkNoRun, chkNoFind, chkNoSettings, chkNoDesktop, chkNoRegEdit, chkNoDOS, chkNoSDOM,
      chkRestrictSystem;
  // PageApplications
  TCheckBox chkRunListed;
  TListBox lstAllowedApplications;
  TBitBtn btnAddApplication, btnRemoveApplication;
  // PageStartMenu
  TCheckBox btnEmptyStartMenu, btnOwnStartMenu, btnShareStartMenu;
  TListView lstviewUsers;
  TFolderView fvStartFolder;
  TCheckBox chkCreateShortcut;
  // PageFinish: the word down a teal band
  TShape Shape2;
  TBannerLabel Label22;
  TLabel Label11;
  TMemo memoSummary;

  // How a program is chosen for the list: file name, full path and the
  // make-shortcut answer; false when none was chosen. The application picker
  // (SelectAllowedApp) unless a test stands in for it.
  std::function<bool(std::string &fileName, std::string &fullPath, bool &makeShortcut)>
      SelectProgram;

  int ShownPage() const { return PageControl1.ActivePage(); }
  // The summary's lines.
  std::vector<std::string> SummaryLines() const;

  void FormCreate();
  void FormActivate();
  void txtNameChange();
  void cmdNextClick();
  void cmdBackClick();
  void cmdHelpClick();
  void lstviewIconsChange();
  void lstviewIconsClick();
  void cmdBrowseIconClick();
  void btnAddApplicationClick();
  void btnRemoveApplicationClick();
  void lstviewUsersChange();
  void cmdFinishClick();
  // Adds a line for a chosen program, which owns its TAllowedApp.
  void AddAllowedApp(const std::string &fileName, const std::string &fullPath, bool makeShortcut);

protected:
  void OnInit() override;
  void OnCreate() override { FormCreate(); }
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR &result) override;

private:
  void LoadUsers();
  void BuildSummary();
  void CreateAllowedAppShortcuts(const std::string &folder, std::vector<std::string> &failures);
  void LoadRunKeyPrograms();
  void ShowPage(int page);
  void SetDefaultButton(TButton &button);
  // Why the name cannot be the new user's; empty when it can.
  std::string NameRefusal() const;
  // Frees every line's TAllowedApp (each exactly once) and empties the list.
  void FreeAllowedApps();
  // Finish's work once the name has passed: the lines of what was not made.
  std::vector<std::string> CreateUser(TUser &user);

  bool Activated = false;
  int lastIconItem_ = -1;
  HFONT boldFont_ = nullptr, titleFont_ = nullptr;
  std::vector<std::unique_ptr<TAllowedApp>> apps_;
};

// The program's file name in a command line as Windows starts it: the quoted
// path, or the shortest path before a blank that names an existing file (else
// the text before the first blank that ends in a name with an extension, else
// the first word); then its part after the last "\" or ":".
std::string CommandProgramName(const std::string &commandLine);
// "Guests'" for Guests, "Office's" for Office, "GUESTS's" for GUESTS.
std::string OwnerName(const std::string &name);
// The Programs folder of a copied user: inside the new Start Menu when the
// source's lies inside its own Start Menu folder, else beside it.
std::string CopiedProgramsFolder(const std::string &profile, const std::string &srcStartMenu,
                                 const std::string &srcPrograms);
