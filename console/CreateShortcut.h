#pragma once
// The new-shortcut wizard TfrmCreateShortcut, and the two ways the Win 95
// Folders page adds a shortcut to a folder: copied out of a Programs folder
// with the application picker (AddShortcutToFolder), or made by the wizard
// (NewShortcutWizard).
#include "Controls.h"
#include "FileDialogs.h"
#include "Form.h"
#include "PageControl.h"

#include <string>

class TfrmCreateShortcut : public TForm {
public:
  explicit TfrmCreateShortcut(TForm *owner);

  TPageControl PageControl1;
  enum { pageCommand, pageName };
  TLabel Label1, Label2, Label3;
  TEdit txtCommandLine, txtShortcutName;
  TButton btnBrowse, cmdBack, cmdNext, cmdFinish, cmdCancel, cmdHelp;
  TOpenDialog OpenDialog1;
  bool Activated = false; // the form has been activated once
  // The two texts as typed when Finish closed the wizard (the window and
  // its edits are gone once ShowModal returns).
  std::string CommandLine, ShortcutName;

  void FormCreate();
  void FormActivate();
  void cmdNextClick();
  void cmdBackClick();
  void cmdFinishClick();
  void btnBrowseClick();
  void cmdHelpClick();

protected:
  void OnInit() override;
  void OnCreate() override { FormCreate(); }
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR &result) override;

private:
  void SetDefaultButton(TButton &button);
};

// The name a shortcut to path is offered: its file name without the
// extension, a first letter a to z upper-cased.
std::string ProposedShortcutName(const std::string &path);

// Copies a shortcut out of a Programs folder into folder: the picker shows
// prompt, its New Shortcut button runs the wizard. link: the new shortcut
// file, empty when none was made (every reason is told).
void AddShortcutToFolder(const std::string &prompt, const std::string &folder, TForm &owner,
                         std::string &link);
// Makes a shortcut in folder with the wizard; link as above.
void NewShortcutWizard(const std::string &folder, std::string &link);
