#pragma once
// TfrmWelcomeWizard: the first run's wizard that asks the administrator for
// a name and an icon; FirstRunSetup makes that person the first user.
#include "Controls.h"
#include "FileDialogs.h"
#include "FileView.h"
#include "Form.h"
#include "PageControl.h"
#include "Picture.h"
#include "Banner.h"
#include "Shape.h"

#include <string>

class TfrmWelcomeWizard : public TForm {
public:
  explicit TfrmWelcomeWizard(TForm *owner);
  ~TfrmWelcomeWizard() override;

  TButton cmdFinish, cmdNext, cmdBack, cmdCancel, cmdHelp;
  TPageControl PageControl1;
  enum { TabSheet1, PageName, TabSheet3, TabSheet4 };
  // Welcome page
  TShape Shape1;
  TBannerLabel lblTitle;
  TLabel Label15, Label1, Label2, Label3;
  // Name page
  TLabel Label4, Label5, Label6, Label10;
  TEdit txtName;
  // Icon page
  TLabel Label7, Label8, Label9;
  TBevel bevelIcon;
  TPictureImage imgUserIcon;
  TButton cmdBrowseIcon;
  TFileView lstviewIcons;
  TOpenDialog OpenDialog1;
  // Finish page
  TShape Shape2;
  TBannerLabel Label11;
  TLabel Label14, Label12, Label19, Label13;

  // What FirstRunSetup reads once the wizard has closed with Finish: the icon
  // file last loaded into the picture ("" when none was), and the name as typed.
  const std::string &IconFile() const { return IconFile_; }
  const std::string &UserName() const { return UserName_; }

  void FormCreate();
  void cmdNextClick();
  void cmdBackClick();
  void cmdHelpClick();
  void cmdFinishClick();
  void cmdBrowseIconClick();
  void lstviewIconsChange();

protected:
  void OnInit() override;
  void OnCreate() override { FormCreate(); }

private:
  void SelectIcon();
  void SetDefaultButton(TButton &button);
  // Whether the name page's text would be taken; if not, says why.
  bool NameAccepted();
  std::string IconFile_, UserName_;
  // The file of the selected item that was last tried: the list reports one
  // choice several times, and a file is tried (and refused) once per choice.
  std::string tried_;
  HFONT titleFont_ = nullptr, boldFont_ = nullptr;
  HICON icon_ = nullptr;
};

// Runs the welcome wizard over the main form and creates the administrator
// as the first user in Users, with the lockdown switched on. False when the
// wizard was cancelled (the lockdown is then switched off, if it was on) or
// when the set-up failed after the wizard had closed (said in a box; what was
// written stays, the lockdown is not switched on). The console closes on false.
bool FirstRunSetup();
