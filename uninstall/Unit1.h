#pragma once
// TForm1: the uninstaller's one dialog. Nothing happens until one of its two
// buttons is pressed: "Uninstall Quorvane" removes the product, "Cancel" (or
// Esc) ends the program at once.
#include "BrowseDirectoryDlg.h"
#include "Controls.h"
#include "Form.h"

#include <functional>
#include <string>
#include <vector>

class TForm1 : public TForm {
public:
  // commandLine: the program's, whose first argument names the product folder.
  explicit TForm1(std::string commandLine = GetCommandLineA());

  TButton cmdUninstall, cmdCancel;
  TLabel Label1, Label2;
  TCheckBox chkDeleteFolders;
  TLabel Label3, Label4;
  TBrowseDirectoryDlg BrowseDirectoryDlg1;
  TLabel Label5;

  void cmdUninstallClick();
  void cmdCancelClick();

  // How long the uninstall waits for the console and the tray agent to end.
  DWORD CloseWaitMs = 10000;

protected:
  void OnInit() override;

private:
  void RemoveUsers(const std::string &logonName, bool deleteFolders);
  // The product folder, full, from the command line or the folder dialog;
  // empty when there is none.
  std::string ProductFolderArgument();
  // restartFiles gets the product's files that are to go when Windows starts.
  void DeleteProductFolder(const std::string &folder, std::vector<std::string> &restartFiles);
  // Runs one step of the uninstall; an error it raises is noted as a problem
  // (what, then the error's text) and the uninstall goes on.
  void Step(const char *what, const std::function<void()> &step);
  void ScheduleDeletion(const std::string &file);
  std::string commandLine_;
  // What was left undone; the final notice names it.
  std::vector<std::string> problems_;
  // What is left on purpose (files that are not ours, the folder until
  // Windows restarts); the final notice names it too.
  std::vector<std::string> left_;
};

extern TForm1 *Form1;

// The product's program files; the product folder is deleted only when it
// holds one of them.
bool HoldsProductProgram(const std::string &folder);
