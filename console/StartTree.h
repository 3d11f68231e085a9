#pragma once
// The application picker TfrmStartTree and SelectAllowedApp, shared by the
// Programs page, the new-user wizard and the Win 95 Folders page.
//
// SelectAllowedApp(fileName, fullPath, makeShortcut, owner, openDialog):
//   Shows the picker owned by owner ("Add Allowed Application", its extra
//   button "&Browse Computer" handing over to openDialog), turns a picked
//   shortcut into its target's short (8.3) path, and asks whether a shortcut
//   to the program is to go into the user's Programs folder. True when a
//   program was chosen: fullPath is its path, fileName the part after the
//   last "\" or ":", makeShortcut whether the answer was Yes (No and Cancel
//   both give false; the program is chosen all the same). False (nothing
//   chosen, the picker or the dialog cancelled, a shortcut whose target
//   cannot be read, or one refused by ShortcutTargetRefusal, which is said):
//   fileName and fullPath empty, makeShortcut false.
//   The picker lives inside the call; the caller keeps owner and openDialog,
//   whose InitialDir (when "ProgramFilesDir" names a folder), Filter and
//   FileName the call changes. Nothing is left for the caller to free.
//
// Using the picker directly (the Win 95 Folders page does): construct a
// TfrmStartTree with the calling form as owner; set Prompt and, if wanted,
// BrowseCaption and FormCaption; ShowModal. mrOk: SelectedPath holds the
// chosen file; mrCancel: nothing chosen; mrBrowse: the extra button. The
// object is the caller's (a local variable will do); it is used for one
// showing only.
//
// The picker lists "System" (the default profile's Programs folder, read
// into DefaultProgramsFolder by every new picker) when that folder exists,
// then every user of the console's Users in list order, and shows the chosen
// one's Programs folder as a tree. OK accepts only a file node.
#include "ComboBox.h"
#include "Controls.h"
#include "FolderView.h"
#include "Form.h"

#include <string>

class TOpenDialog;

// The modal result of the picker's extra button, beside mrOk and mrCancel.
constexpr int mrBrowse = 100;

// The default user profile's Programs folder as the last picker read it.
extern std::string DefaultProgramsFolder;

class TfrmStartTree : public TForm {
public:
  explicit TfrmStartTree(TForm *owner);

  TLabel lblPrompt, Label1;
  TComboBox lstUsers;
  TFolderView fvTree;
  TButton cmdOK, Button2, cmdBrowse, cmdHelp;

  // Carried into the window when it opens.
  std::string Prompt;
  std::string BrowseCaption = "&New Shortcut";
  std::string FormCaption = "Select Application Shortcut";

  // The full path of the file chosen with OK.
  std::string SelectedPath;

  void FormCreate();
  void lstUsersClick();
  void cmdOKClick();
  void cmdBrowseClick();
  void cmdHelpClick();

protected:
  void OnInit() override;
  void OnCreate() override { FormCreate(); }
};

// Why a shortcut (its file name) whose target is target cannot stand for an
// allowed program: the target is a folder, or no existing program file.
// Empty when it can.
std::string ShortcutTargetRefusal(const std::string &shortcut, const std::string &target);
bool SelectAllowedApp(std::string &fileName, std::string &fullPath, bool &makeShortcut,
                      TForm &owner, TOpenDialog &openDialog);
