// The Programs page's list of allowed programs and its Add and Remove
// buttons. Every change is written into the open policy file at once.
#include "Main.h"

#include "Application.h"
#include "Dialogs.h"
#include "FolderUtils.h"
#include "Icon.h"
#include "ShellLinks.h"
#include "StartTree.h"
#include "Strings.h"
#include "UserSettings.h"
#include "resource.h"

namespace {
const char kSelectToRemove[] = "Select an Application to Remove";
const char kOwnFiles[] =
    "The Quorvane application files cannot be removed from the list of allowed applications";
const char kConfirmRemove[] = "Are you sure you want to remove the following application from the "
                              "user's list of allowed applications: %s?";
const char kUnknownError[] = "Unknown error removing application";
const char kNoProgramsFolder[] =
    "No shortcut to %s was made: the user %s has no Programs folder. %s has been added to the "
    "user's list of allowed applications.";
const char kShortcutFailed[] = "The shortcut %s could not be written%s. %s has been added to the "
                               "user's list of allowed applications.";

// A shortcut to fullPath in the user's Programs folder, named after fileName
// without its extension. Empty when it was made, else what to tell.
std::string MakeProgramShortcut(const TUser &user, const std::string &fileName,
                                const std::string &fullPath) {
  // The empty test runs on the folder after AddBackslash. The returned message takes fileName
  // twice: once as the shortcut's target and once as the program that was added.
  std::string folder = AddBackslash(user.GetProgramsFolder());
  if (folder.empty())
    return Format(kNoProgramsFolder, fileName.c_str(), user.Name.c_str(), fileName.c_str());
  // The shortcut is named after the file without its extension. For "Notepad.exe", with
  // ExtractFileExt giving ".exe", this keeps the first 7 characters, "Notepad", and the link
  // becomes folder + "Notepad.lnk".
  std::string name = fileName.substr(0, fileName.size() - ExtractFileExt(fileName).size());
  std::string link = folder + name + ".lnk";
  HRESULT hr = CreateShortcutFile(fullPath, link, name, "");
  if (SUCCEEDED(hr)) return std::string();
  // The reason from ComErrorReason fills the second %s, right after the link's path.
  return Format(kShortcutFailed, link.c_str(), ComErrorReason(hr).c_str(), fileName.c_str());
}
} // namespace

// Attaches the Programs page's controls to TabSheet2's window. The list starts disabled;
// ShowUserSettings enables it to match chkRestrictApps once a user is shown.
void TfrmMain::AttachPrograms() {
  HWND page = PageControl1.Page(TabSheet2).Handle;
  Label9.Attach(*this, IDC_LABEL9, page);
  lstApplications.Attach(*this, IDC_LSTAPPLICATIONS, page);
  btnAddApplication.Attach(*this, IDC_BTNADDAPPLICATION, page);
  btnRemoveApplication.Attach(*this, IDC_BTNREMOVEAPPLICATION, page);
  TIcon glyph;
  if (glyph.LoadFromResource(Application->Instance(), IDI_ADDAPP, 16))
    btnAddApplication.SetGlyph(glyph.Handle());
  if (glyph.LoadFromResource(Application->Instance(), IDI_REMOVEAPP, 16))
    btnRemoveApplication.SetGlyph(glyph.Handle());
  btnAddApplication.OnClick = [this] { btnAddApplicationClick(); };
  btnRemoveApplication.OnClick = [this] { btnRemoveApplicationClick(); };
  lstApplications.SetEnabled(false);
}

// Walks from the end so that Delete(i) never shifts an index still to be visited. Each line's
// object is deleted before its line is removed.
void TfrmMain::ClearApplicationList() {
  for (int i = lstApplications.Count() - 1; i >= 0; --i) {
    delete static_cast<TObject *>(lstApplications.Object(i));
    lstApplications.Delete(i);
  }
}

// Needs a CurrentUser. Objects already handed to lstApplications are freed later by
// ClearApplicationList, so only the ones not yet added are deleted here.
void TfrmMain::FillApplicationList() {
  TStringList apps;
  try {
    CurrentUser->GetAllowedApps(apps);
  } catch (...) {
    // The lines listed before the failure carry entries nobody else frees.
    for (int i = 0; i < apps.Count(); ++i) delete apps.Objects(i);
    throw;
  }
  int i = 0;
  try {
    for (; i < apps.Count(); ++i) lstApplications.Add(apps[i], apps.Objects(i));
  } catch (...) {
    // Starts at i, the entry whose Add failed, because entries before it now belong to the list.
    for (; i < apps.Count(); ++i) delete apps.Objects(i);
    throw;
  }
}

// The shortcut is made before the program is added to the list. Once the link is written, the
// Folders page is shown again so that the new link appears in it. The message about a shortcut
// that was not made waits until the list has been filled again.
void TfrmMain::btnAddApplicationClick() {
  if (IgnoreChanges() || !CurrentUser) return;
  std::string fileName, fullPath;
  bool makeShortcut = false;
  if (!SelectAllowedApp(fileName, fullPath, makeShortcut, *this, OpenDialog1)) return;

  std::string notMade;
  if (makeShortcut) {
    notMade = MakeProgramShortcut(*CurrentUser, fileName, fullPath);
    if (notMade.empty()) ShowFolderPage();
  }
  // The list holds the file name alone; Windows matches programs by it.
  CurrentUser->AddAllowedApp(fileName);
  // The list is read again from the user's settings rather than appended to, so it shows what the
  // file holds.
  ClearApplicationList();
  FillApplicationList();
  if (!notMade.empty()) ShowMessage(notMade);
}

void TfrmMain::btnRemoveApplicationClick() {
  if (IgnoreChanges() || !CurrentUser) return;
  int sel = lstApplications.ItemIndex();
  if (sel < 0) {
    ShowMessage(kSelectToRemove);
    return;
  }
  std::string name = lstApplications.Text(sel);
  std::string upper = UpperCaseAZ(name);
  // UpperCaseAZ makes the match ignore case, so "quorv.exe" is refused too. These are the two
  // programs the wizard always adds for a new user.
  if (upper == "QUORV.EXE" || upper == "QVTRAY.EXE") {
    MessageDlg(kOwnFiles, mtWarning, mbOK);
    return;
  }
  if (MessageDlg(Format(kConfirmRemove, name.c_str()), mtConfirmation, mbYesNoCancel) != mrYes)
    return;
  // The line is removed only after the settings have dropped the program, so the list and the file
  // agree when the removal fails.
  if (!CurrentUser->RemoveAllowedApp(name)) {
    MessageDlg(kUnknownError, mtWarning, mbOK);
    return;
  }
  delete static_cast<TObject *>(lstApplications.Object(sel));
  lstApplications.Delete(sel);
}
