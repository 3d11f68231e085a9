/*
 * Implements the application picker and the route from a picked file to an allowed program. Each
 * new picker reads the default profile's Programs folder into the shared DefaultProgramsFolder and
 * fills the user list. Choosing an entry roots the folder tree at that entry's Programs folder,
 * and OK keeps a file node's path in SelectedPath. SelectAllowedApp shows the picker once and
 * turns to the caller's open dialog on mrBrowse. It then replaces a .lnk by its target, refuses
 * folder and non-program targets through ShortcutTargetRefusal, and asks last about a shortcut.
 */
#include "StartTree.h"

#include "Application.h"
#include "Dialogs.h"
#include "FileDialogs.h"
#include "FolderUtils.h"
#include "HVRegistry.h"
#include "Main.h"
#include "ShellLinks.h"
#include "Strings.h"
#include "UserSettings.h"
#include "resource.h"

// Written by every picker's FormCreate and read back by lstUsersClick for the System entry, so it
// holds the value of the most recently created picker.
std::string DefaultProgramsFolder;

namespace {
// Read under HKEY_USERS, so it reaches the default profile's shell folders rather than those of
// the person logged on, which CreateFirstUser reads under HKEY_CURRENT_USER.
const std::string kDefaultShellFolders = std::string(".default\\") + kShellFoldersKey;
const char kProgramsValue[] = "Programs";
const char kSystemEntry[] = "System";
const char kNoStartMenu[] = "Error obtaining start menu for selected user";
const char kInvalidFolder[] = "Invalid directory for selected user";
const char kSelectShortcut[] = "Select an application shortcut";
const char kSelectedFolder[] = "You selected a folder.  Please select an application shortcut";
const int kHelpTopic = 605;
// Folder nodes carry the pictures 0 and 1, file nodes 2 and up.
const int kLastFolderImage = 1;

const char kAddPrompt[] = "Select a shortcut to an application that you want the user to be allowed to run";
const char kAddBrowse[] = "&Browse Computer";
const char kAddCaption[] = "Add Allowed Application";
const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const char kProgramFilesDir[] = "ProgramFilesDir";
const char kAppFilter[] = "Applications(*.exe,*.com,*.bat,*.pif)|*.exe;*.com;*.bat;*.pif";
const char kFolderTarget[] =
    "The shortcut \"%s\" points to the folder %s, not to a program.  Please select a shortcut "
    "to an application.";
const char kNoProgramTarget[] =
    "The shortcut \"%s\" points to %s, which is not a program (a file ending in .exe, .com, "
    ".bat or .pif).  Please select a shortcut to an application.";
// Each is compared case-insensitively with the target's extension, so "APP.EXE" passes as well as
// "app.exe".
const char *const kProgramExtensions[] = {".exe", ".com", ".bat", ".pif"};
const char kAskShortcut[] =
    "Do you want to create a shortcut to this application in the user's program folder?";

// An exception while a folder is tested counts as no folder.
bool FolderThere(const std::string &path) {
  try {
    // The empty test comes first, so an empty value read from the registry is never handed to
    // FolderExists.
    return !path.empty() && FolderExists(path);
  } catch (...) {
    return false;
  }
}

// A string value; empty when the key cannot be opened or the value is
// missing or of another type.
std::string ReadValue(HKEY root, const char *key, bool canCreate, const char *name) {
  try {
    THVRegistry reg;
    reg.SetRootKey(root);
    // canCreate goes straight to OpenKey: the default profile's key may be created, the machine's
    // CurrentVersion key is only opened.
    if (!reg.OpenKey(key, canCreate)) return std::string();
    return reg.ReadString(name);
  } catch (const std::exception &) {
    // Only std::exception is caught; anything else thrown by the registry wrapper reaches the
    // caller.
    return std::string();
  }
}
} // namespace

TfrmStartTree::TfrmStartTree(TForm *owner) : TForm(IDD_STARTTREE, owner) {
  // F1 anywhere in the picker gives what its Help button gives.
  HelpContext = kHelpTopic;
}

void TfrmStartTree::OnInit() {
  SetClientSize(375, 328);
  lblPrompt.Attach(*this, IDC_ST_LBLPROMPT);
  Label1.Attach(*this, IDC_ST_LABEL1);
  lstUsers.Attach(*this, IDC_ST_LSTUSERS);
  fvTree.Attach(*this, IDC_ST_FVTREE);
  cmdOK.Attach(*this, IDC_ST_CMDOK);
  Button2.Attach(*this, IDCANCEL);
  cmdBrowse.Attach(*this, IDC_ST_CMDBROWSE);
  cmdHelp.Attach(*this, IDC_ST_CMDHELP);
  fvTree.SetIndent(19);
  lstUsers.OnClick = [this] { lstUsersClick(); };
  cmdOK.OnClick = [this] { cmdOKClick(); };
  // Cancel closes without touching SelectedPath, which FormCreate has already emptied.
  Button2.OnClick = [this] { SetModalResult(mrCancel); };
  cmdBrowse.OnClick = [this] { cmdBrowseClick(); };
  cmdHelp.OnClick = [this] { cmdHelpClick(); };
  lblPrompt.SetCaption(Prompt);
  cmdBrowse.SetCaption(BrowseCaption);
  SetCaption(FormCaption);
}

void TfrmStartTree::FormCreate() {
  // Cleared first so that a showing ended by Cancel or Browse leaves no path behind.
  SelectedPath.clear();
  DefaultProgramsFolder = ReadValue(HKEY_USERS, kDefaultShellFolders.c_str(), true, kProgramsValue);
  // System is listed only when its folder exists, so index 0 is System in that case and otherwise
  // the first console user.
  if (FolderThere(DefaultProgramsFolder)) lstUsers.Add(kSystemEntry);
  // With Users null, only System (if its folder exists) is listed.
  for (int i = 0; Users && i < Users->Count(); ++i) lstUsers.Add(Users->Items(i).Name);
  try {
    lstUsers.SetItemIndex(0);
    lstUsersClick();
  } catch (...) {
    // The picker opens with whatever the tree shows.
  }
}

// Turns the chosen entry into a folder: the System name into DefaultProgramsFolder, any other name
// into the matching user's Programs folder. An unknown user or a missing folder shows a message
// and empties the tree, so a following OK finds no node.
void TfrmStartTree::lstUsersClick() {
  std::string name = lstUsers.Text();
  std::string folder;
  // A console user called "system" is taken for the entry too.
  if (SameText(name, kSystemEntry)) {
    folder = DefaultProgramsFolder;
  } else {
    TUser *user = Users ? Users->FindUser(name) : nullptr;
    if (!user) {
      ShowMessage(kNoStartMenu);
      fvTree.Clear();
      return;
    }
    folder = user->GetProgramsFolder();
  }
  if (FolderThere(folder)) {
    fvTree.SetRootFolder(folder);
  } else {
    ShowMessage(kInvalidFolder);
    fvTree.Clear();
  }
}

// No selection and a folder node each show an information box and leave the picker open; only a
// file node closes it with mrOk.
void TfrmStartTree::cmdOKClick() {
  TTree2Node node = fvTree.Selected();
  if (!node) {
    MessageDlg(kSelectShortcut, mtInformation, mbOK);
    return;
  }
  std::string path = fvTree.GetNodePath(node);
  // Any file will do, a shortcut or not.
  if (node.ImageIndex() > kLastFolderImage) {
    SelectedPath = path;
    SetModalResult(mrOk);
    return;
  }
  MessageDlg(kSelectedFolder, mtInformation, mbOK);
}

// Closes without a path; SelectAllowedApp opens its file dialog only after the picker is
// destroyed.
void TfrmStartTree::cmdBrowseClick() { SetModalResult(mrBrowse); }

void TfrmStartTree::cmdHelpClick() { Application->HelpCommand(HELP_CONTEXT, kHelpTopic); }

// Tests in order: a folder target gives kFolderTarget; a target with a listed extension that
// exists gives empty; anything else gives kNoProgramTarget. Example: C:\Docs\a.txt has extension
// .txt, matches no entry, and so gets the second message, as would a missing C:\x.exe.
std::string ShortcutTargetRefusal(const std::string &shortcut, const std::string &target) {
  // The allowed list names programs: a folder or a document in it lets nothing run.
  if (FolderThere(target)) return Format(kFolderTarget, shortcut.c_str(), target.c_str());
  std::string ext = ExtractFileExt(target);
  for (const char *e : kProgramExtensions)
    if (SameText(ext, e) && FileExists(target)) return std::string();
  return Format(kNoProgramTarget, shortcut.c_str(), target.c_str());
}

bool SelectAllowedApp(std::string &fileName, std::string &fullPath, bool &makeShortcut,
                      TForm &owner, TOpenDialog &openDialog) {
  // All outputs are reset first, so every false return below leaves them empty and false.
  fileName.clear();
  fullPath.clear();
  makeShortcut = false;

  std::string path;
  bool browse = false;
  {
    // The picker lives only in this block, so its window is gone before the file dialog or any
    // message box appears.
    TfrmStartTree picker(&owner);
    picker.Prompt = kAddPrompt;
    picker.BrowseCaption = kAddBrowse;
    picker.FormCaption = kAddCaption;
    int result = picker.ShowModal();
    if (result == mrOk)
      path = picker.SelectedPath;
    else if (result == mrBrowse)
      browse = true;
  }

  if (browse) {
    // The machine's Program Files folder becomes the dialog's starting folder only when it exists;
    // otherwise InitialDir keeps the caller's value.
    std::string programFiles = ReadValue(HKEY_LOCAL_MACHINE, kCurrentVersion, false, kProgramFilesDir);
    if (FolderThere(programFiles)) openDialog.InitialDir = programFiles;
    openDialog.Filter = kAppFilter;
    if (openDialog.Execute(owner.Handle)) path = openDialog.FileName;
  }
  // Reached when the picker was cancelled or the file dialog was cancelled.
  if (path.empty()) return false;

  // The extension of the chosen name decides, so a shortcut picked in the tree and one typed into
  // the file dialog are treated alike.
  if (SameText(ExtractFileExt(path), ".lnk")) {
    std::string target;
    GetShortcutTarget(owner.Handle, path, target);
    // An unreadable shortcut, or one whose target is gone, gives no target.
    if (target.empty()) return false;
    std::string refusal = ShortcutTargetRefusal(ExtractFileName(path), target);
    if (!refusal.empty()) {
      MessageDlg(refusal, mtInformation, mbOK);
      return false;
    }
    // From here on the target, not the shortcut, is what fileName and fullPath describe.
    path = target;
  }
  if (path.empty()) return false;

  fileName = ExtractFileName(path);
  fullPath = path;
  // Cancel counts as No: the program is chosen all the same.
  makeShortcut = MessageDlg(kAskShortcut, mtConfirmation, mbYesNoCancel) == mrYes;
  return true;
}
