// The new-shortcut wizard and the adding of a shortcut to a folder of the
// Win 95 Folders page.
#include "CreateShortcut.h"

#include "Application.h"
#include "Dialogs.h"
#include "FolderUtils.h"
#include "HVRegistry.h"
#include "Main.h"
#include "ShellLinks.h"
#include "StartTree.h"
#include "Strings.h"
#include "resource.h"

namespace {
// Format fills the %s fields; the second field of kNotWritten takes the reason text from
// ComErrorReason.
const char kNoFile[] = "The file %s cannot be found.";
const char kNoFolder[] = "The directory %s does not exist.";
const char kNoName[] = "You must enter a name for the shortcut";
const char kBadName[] =
    "The name of a shortcut cannot contain any of these characters: \\ / : * ? \" < > |";
const char kNotWritten[] = "The shortcut %s could not be written%s.";
const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const char kProgramFilesDir[] = "ProgramFilesDir";
const char kAppFilter[] = "Applications(*.exe,*.com,*.bat,*.pif)|*.exe;*.com;*.bat;*.pif";
// These are the characters Windows forbids in file names; any one of them rejects a shortcut name.
const char kReserved[] = "\\/:*?\"<>|";

// An exception while a folder or file is tested counts as none.
bool FolderThere(const std::string &path) {
  // An empty path is never a folder, so FolderExists is not asked about it.
  try {
    return !path.empty() && FolderExists(path);
  } catch (...) {
    return false;
  }
}

// Writes the shortcut link to target; false (and told) when it was not made.
bool WriteShortcut(const std::string &target, const std::string &link, const std::string &name) {
  // On failure the warning names the link file and the reason, and the caller leaves its link
  // empty.
  HRESULT hr = CreateShortcutFile(target, link, name, "");
  if (SUCCEEDED(hr)) return true;
  MessageDlg(Format(kNotWritten, link.c_str(), ComErrorReason(hr).c_str()), mtWarning, mbOK);
  return false;
}
} // namespace

std::string ProposedShortcutName(const std::string &path) {
  // The name loses as many trailing characters as ExtractFileExt returns. For notepad.exe, with
  // .exe as the extension, 11 - 4 leaves notepad, which then becomes Notepad. Only a to z are
  // upper-cased.
  std::string name = ExtractFileName(path);
  name.resize(name.size() - ExtractFileExt(name).size());
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

TfrmCreateShortcut::TfrmCreateShortcut(TForm *owner) : TForm(IDD_CREATESHORTCUT, owner) {}

void TfrmCreateShortcut::OnInit() {
  SetClientSize(360, 250);
  cmdBack.Attach(*this, IDC_CS_BACK);
  cmdNext.Attach(*this, IDC_CS_NEXT);
  cmdFinish.Attach(*this, IDC_CS_FINISH);
  cmdCancel.Attach(*this, IDCANCEL);
  cmdHelp.Attach(*this, IDC_CS_HELP);
  PageControl1.Attach(*this, IDC_CS_PAGES);
  // With the tabs hidden, only Back and Next move between the pages. The pages are added in the
  // order pageCommand, pageName, and the enum's values must match that order.
  PageControl1.SetTabsHidden();
  HWND command = PageControl1.AddPage(IDD_CS_COMMAND, "pageCommand", false).Handle;
  HWND name = PageControl1.AddPage(IDD_CS_NAME, "pageName", false).Handle;
  Label1.Attach(*this, IDC_CS_LABEL1, command);
  Label2.Attach(*this, IDC_CS_LABEL2, command);
  txtCommandLine.Attach(*this, IDC_CS_TXTCOMMANDLINE, command);
  btnBrowse.Attach(*this, IDC_CS_BROWSE, command);
  Label3.Attach(*this, IDC_CS_LABEL3, name);
  txtShortcutName.Attach(*this, IDC_CS_TXTSHORTCUTNAME, name);
  // A path may be longer than the edits' default limit.
  for (TEdit *e : {&txtCommandLine, &txtShortcutName}) SendMessageA(e->Handle, EM_SETLIMITTEXT, 0, 0);

  cmdBack.OnClick = [this] { cmdBackClick(); };
  cmdNext.OnClick = [this] { cmdNextClick(); };
  cmdFinish.OnClick = [this] { cmdFinishClick(); };
  cmdCancel.OnClick = [this] { SetModalResult(mrCancel); };
  cmdHelp.OnClick = [this] { cmdHelpClick(); };
  btnBrowse.OnClick = [this] { btnBrowseClick(); };
  OpenDialog1.Options = ofFileMustExist;
}

void TfrmCreateShortcut::FormCreate() {
  PageControl1.SetActivePage(pageCommand);
  cmdBack.SetEnabled(false);
  cmdFinish.SetEnabled(false);
  cmdNext.SetEnabled(true);
  SetDefaultButton(cmdNext);
}

bool TfrmCreateShortcut::OnMessage(UINT msg, WPARAM wParam, LPARAM, INT_PTR &result) {
  // Only the first activation is taken over; later ones go to the dialog's default handling.
  if (msg == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && !Activated) {
    FormActivate();
    // The focus just set stays: the dialog's own activation would move it.
    result = 0;
    return true;
  }
  return false;
}

void TfrmCreateShortcut::FormActivate() {
  if (Activated) return;
  txtCommandLine.SetFocus();
  Activated = true;
}

void TfrmCreateShortcut::SetDefaultButton(TButton &button) {
  // DM_SETDEFID sets which id Enter sends. BM_SETSTYLE then gives that button the default border
  // and takes it away from the other of Finish and Next.
  SendMessageA(Handle, DM_SETDEFID, static_cast<WPARAM>(button.Id()), 0);
  for (TButton *b : {&cmdFinish, &cmdNext})
    SendMessageA(b->Handle, BM_SETSTYLE, b == &button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TfrmCreateShortcut::cmdNextClick() {
  // Enter reaches the default button's handler also while it is disabled.
  if (!cmdNext.Enabled()) return;
  int page = PageControl1.ActivePage();
  if (page == pageCommand) {
    // Leaving the first page needs an existing file. Each pass proposes the name again, which
    // replaces any name typed before going Back.
    std::string text = txtCommandLine.Text();
    if (!FileExists(text)) {
      MessageDlg(Format(kNoFile, text.c_str()), mtInformation, mbOK);
      txtCommandLine.SetFocus();
      return;
    }
    txtShortcutName.SetText(ProposedShortcutName(text));
  }
  // On the last page Next stops here instead of going past the page count.
  if (page + 1 >= PageControl1.PageCount()) return;
  PageControl1.SetActivePage(++page);
  cmdBack.SetEnabled(true);
  // With two pages, moving to pageName enables Finish, makes it the default and disables Next.
  if (page == PageControl1.PageCount() - 1) {
    cmdFinish.SetEnabled(true);
    SetDefaultButton(cmdFinish);
    cmdNext.SetEnabled(false);
  }
  if (page == pageName) {
    txtShortcutName.SetFocus();
    SendMessageA(txtShortcutName.Handle, EM_SETSEL, 0, -1);
  }
}

void TfrmCreateShortcut::cmdBackClick() {
  int page = PageControl1.ActivePage();
  // Any step back leaves the last page, so Next becomes the default again and Finish is disabled;
  // on the first page Back turns off too.
  if (page <= 0) return;
  PageControl1.SetActivePage(--page);
  cmdNext.SetEnabled(true);
  SetDefaultButton(cmdNext);
  cmdFinish.SetEnabled(false);
  if (page == 0) {
    cmdBack.SetEnabled(false);
    txtCommandLine.SetFocus();
  }
}

void TfrmCreateShortcut::cmdFinishClick() {
  if (!cmdFinish.Enabled()) return;
  std::string name = txtShortcutName.Text();
  // Only the emptiness check trims; the name is stored as typed.
  if (Trim(name).empty()) {
    MessageDlg(kNoName, mtInformation, mbOK);
    txtShortcutName.SetFocus();
    return;
  }
  // Such a name would put the shortcut elsewhere or make no file at all.
  if (name.find_first_of(kReserved) != std::string::npos) {
    MessageDlg(kBadName, mtInformation, mbOK);
    txtShortcutName.SetFocus();
    return;
  }
  CommandLine = txtCommandLine.Text();
  ShortcutName = name;
  SetModalResult(mrOk);
}

void TfrmCreateShortcut::btnBrowseClick() {
  try {
    // The Program Files folder from the registry becomes the starting folder only if it exists. An
    // exception skips the rest of this block, the filter included.
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    std::string programFiles;
    if (reg.OpenKey(kCurrentVersion, false)) programFiles = reg.ReadString(kProgramFilesDir);
    if (FolderThere(programFiles)) OpenDialog1.InitialDir = programFiles;
    OpenDialog1.Filter = kAppFilter;
  } catch (...) {
    // The dialog opens all the same, on its own folder.
  }
  // The command line changes only when a file was chosen.
  if (OpenDialog1.Execute(Handle)) txtCommandLine.SetText(OpenDialog1.FileName);
  txtCommandLine.SetFocus();
}

void TfrmCreateShortcut::cmdHelpClick() { Application->HelpCommand(HELP_CONTENTS, 0); }

void NewShortcutWizard(const std::string &folder, std::string &link) {
  // link is cleared first, so every early return reports that no shortcut was made.
  link.clear();
  if (!FolderThere(folder)) {
    MessageDlg(Format(kNoFolder, folder.c_str()), mtInformation, mbOK);
    return;
  }
  std::string target, name;
  {
    TfrmCreateShortcut wizard(frmMain);
    if (wizard.ShowModal() != mrOk) return;
    target = wizard.CommandLine;
    name = wizard.ShortcutName;
  }
  // The link is the folder, a backslash, the typed name and .lnk.
  std::string file = AddBackslash(folder) + name + ".lnk";
  if (WriteShortcut(target, file, name)) link = file;
}

void AddShortcutToFolder(const std::string &prompt, const std::string &folder, TForm &owner,
                         std::string &link) {
  link.clear();
  std::string dir = folder;
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  if (!FolderThere(dir)) {
    MessageDlg(Format(kNoFolder, dir.c_str()), mtInformation, mbOK);
    return;
  }
  std::string path;
  int result;
  {
    TfrmStartTree picker(&owner);
    picker.Prompt = prompt;
    result = picker.ShowModal();
    if (result == mrOk) path = picker.SelectedPath;
  }
  // mrBrowse comes from the picker's New Shortcut button and hands the same folder to the wizard.
  if (result == mrBrowse) {
    NewShortcutWizard(dir, link);
    return;
  }
  // Any result other than OK leaves path empty, so a cancelled picker returns here with link
  // empty.
  if (path.empty()) return;
  if (!FileExists(path)) {
    MessageDlg(Format(kNoFile, path.c_str()), mtInformation, mbOK);
    return;
  }
  // The copy is named after the chosen file, in the same way the wizard proposes a name.
  std::string name = ProposedShortcutName(path);
  std::string file = AddBackslash(dir) + name + ".lnk";
  if (WriteShortcut(path, file, name)) link = file;
}
