#include "Unit1.h"

#include "Application.h"
#include "CloseRunning.h"
#include "Dialogs.h"
#include "FolderUtils.h"
#include "HVRegistry.h"
#include "Lockdown.h"
#include "PolicyStore.h"
#include "ProductFolder.h"
#include "RestartDelete.h"
#include "Strings.h"
#include "UserSettings.h"
#include "WaitCursor.h"
#include "resource.h"

TForm1 *Form1 = nullptr;

namespace {
const char kBrowseTitle[] = "Select the Quorvane directory";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvane";
const char kShortcutName[] = "Quorvane.lnk";
const char *const kProductPrograms[] = {"Quorv.exe", "QVTray.exe", "QuorvUninstall.exe"};

const char kDone[] = "Quorvane has been uninstalled.  You should now restart your computer.";
const char kRefusedFolder[] =
    "The folder \"%s\" cannot be the Quorvane folder: %s.  Nothing has been removed.  Start the "
    "uninstaller with the folder that Quorvane's programs were installed in.";
const char kFolderNotFound[] =
    "The folder \"%s\" was not found, so the Quorvane folder has not been deleted.";
const char kFolderIsAFile[] =
    "\"%s\" is a file, not a folder, so the Quorvane folder has not been deleted.";
const char kForeignLeft[] = "The folder \"%s\" has been left where it is, with what it holds that "
                            "is not Quorvane's: %s.";
const char kLeftForRestart[] = "Windows must be restarted to delete %s in the folder \"%s\"; the "
                               "folder is then empty, and you can delete it.";
// How many names a list in the notice shows before it counts the rest.
const size_t kListedNames = 10;
const char kNotAllDone[] = "Quorvane has not been uninstalled completely:";
const char kRestartNow[] = "You should now restart your computer.";
const char kLogonAdvice[] =
    "Windows may prompt you for a user name and password when it is restarted.  If that occurs, "
    "enter a name without a password.  If your computer is setup to run on a network, Windows will "
    "continue to prompt you for a password each time it is started.";

std::string FullPathName(const std::string &path) {
  char buf[MAX_PATH + 1] = "";
  char *part = nullptr;
  DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, &part);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : path;
}

bool SameFolder(const std::string &a, const std::string &b) {
  std::string x = FullPathName(a), y = FullPathName(b);
  while (x.size() > 3 && x.back() == '\\') x.pop_back();
  while (y.size() > 3 && y.back() == '\\') y.pop_back();
  return !x.empty() && SameText(x, y);
}

// The logged-on user's own profile folder, read without creating an entry.
std::string ProfileFolderOf(const std::string &name) {
  if (name.empty()) return "";
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!reg.OpenKey(std::string(kProfileListKey) + "\\" + name, false)) return "";
  return reg.ReadString(kProfileImagePath);
}

std::string NotScheduled(const std::string &file, const std::string &why) {
  return Format("\"%s\" could not be listed in \"%s\" for deletion when Windows starts again: %s.",
                file.c_str(), WinInitFileName().c_str(), why.c_str());
}

// "a", "a and b", "a, b and c"; beyond kListedNames, "and N more".
std::string NameList(const std::vector<std::string> &names) {
  std::vector<std::string> shown;
  for (size_t i = 0; i < names.size() && i < kListedNames; ++i) shown.push_back("\"" + names[i] + "\"");
  if (names.size() > kListedNames) shown.push_back(Format("%u more", unsigned(names.size() - kListedNames)));
  std::string list;
  for (size_t i = 0; i < shown.size(); ++i)
    list += (i == 0 ? "" : i + 1 == shown.size() ? " and " : ", ") + shown[i];
  return list;
}
} // namespace

bool HoldsProductProgram(const std::string &folder) {
  for (const char *program : kProductPrograms)
    if (FileExists(AddBackslash(folder) + program)) return true;
  return false;
}

TForm1::TForm1(std::string commandLine)
    : TForm(IDD_UNINSTALL), commandLine_(std::move(commandLine)) {
  BrowseDirectoryDlg1.Options = bfDirectoriesOnly;
  BrowseDirectoryDlg1.Root = idDesktopExpanded;
}

void TForm1::OnInit() {
  SetClientSize(404, 260);
  cmdUninstall.Attach(*this, IDC_CMDUNINSTALL);
  cmdCancel.Attach(*this, IDCANCEL);
  Label1.Attach(*this, IDC_LABEL1);
  Label2.Attach(*this, IDC_LABEL2);
  chkDeleteFolders.Attach(*this, IDC_CHKDELETEFOLDERS);
  Label3.Attach(*this, IDC_LABEL3);
  Label4.Attach(*this, IDC_LABEL4);
  Label5.Attach(*this, IDC_LABEL5);
  chkDeleteFolders.SetChecked(true);
  cmdUninstall.OnClick = [this] { cmdUninstallClick(); };
  cmdCancel.OnClick = [this] { cmdCancelClick(); };
}

void TForm1::cmdCancelClick() {
  // Nothing has been touched: the program just ends.
  Close();
}

void TForm1::cmdUninstallClick() {
  problems_.clear();
  left_.clear();
  std::string logonName = LogonUserName();
  // Taken now: the program file may lie in the product folder, and its short
  // name can only be had while it is there.
  std::string selfShort = ShortFileName(ProgramPath());

  // The folder is settled before anything is removed: one that cannot be the
  // product's stops the uninstall here.
  std::string folder = ProductFolderArgument();
  if (!folder.empty()) {
    std::string refusal = ProductFolderRefusal(folder);
    if (!refusal.empty()) {
      MessageDlg(Format(kRefusedFolder, folder.c_str(), refusal.c_str()), mtWarning, mbOK);
      return;
    }
  }

  // The console would save its own copy of the policy file when it closes:
  // nothing may be removed while it, or the tray agent, still runs.
  std::vector<TClosingProgram> asked;
  CloseRunningConsole(asked);
  CloseRunningTrayAgent(asked);
  std::vector<TClosingProgram> running = WaitForPrograms(asked, CloseWaitMs);
  if (!running.empty()) {
    MessageDlg(StillRunningText(running), mtWarning, mbOK);
    return;
  }

  // Each step on its own: a value that cannot be read stops that step only,
  // so that one run removes all it can.
  bool deleteFolders = chkDeleteFolders.Checked();
  Step("The users could not all be removed", [&] { RemoveUsers(logonName, deleteFolders); });
  Step("The lockdown has been left as it is", [] {
    if (GetStartupMode() == 0) TurnOff();
  });
  std::vector<std::string> restartFiles;
  Step("The Quorvane folder could not be removed", [&] { DeleteProductFolder(folder, restartFiles); });

  // PolicyFileName: <Windows folder>\Quorv.pol.
  if (FileExists(PolicyFileName)) ScheduleDeletion(PolicyFileName);
  bool selfScheduled = false;
  for (const std::string &f : restartFiles) {
    selfScheduled = selfScheduled || SameText(ShortFileName(f), selfShort);
    ScheduleDeletion(f);
  }
  if (!selfScheduled) ScheduleDeletion(selfShort);

  Step("The uninstall entry could not be removed", [] {
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.DeleteKey(kUninstallKey);
  });

  TWaitCursor hourglass;
  Step("The Start menu shortcut could not be removed", [] {
    std::string programs;
    {
      THVRegistry reg;
      reg.SetRootKey(HKEY_CURRENT_USER);
      reg.OpenKey(kShellFoldersKey, true);
      programs = Trim(reg.ReadString("Programs"));
    }
    // Without a Programs folder there is no shortcut of ours to look for: a
    // bare name would mean a file of that name in whatever folder is current.
    if (!programs.empty()) {
      std::string shortcut = AddBackslash(programs) + kShortcutName;
      if (FileExists(shortcut)) DeleteFileA(shortcut.c_str());
    }
  });

  std::string notice = problems_.empty() ? kDone : kNotAllDone;
  for (const std::string &p : problems_) notice += "\r\n\r\n" + p;
  if (!problems_.empty()) notice += std::string("\r\n\r\n") + kRestartNow;
  for (const std::string &l : left_) notice += "\r\n\r\n" + l;
  ShowMessage(notice + "\r\n\r\n" + kLogonAdvice);
  Close();
}

void TForm1::Step(const char *what, const std::function<void()> &step) {
  try {
    step();
  } catch (const std::exception &e) {
    problems_.push_back(Format("%s: %s", what, e.what()));
  }
}

void TForm1::ScheduleDeletion(const std::string &file) {
  std::string why;
  if (!DeleteFileAtRestart(file, &why)) problems_.push_back(NotScheduled(ShortFileName(file), why));
}

void TForm1::RemoveUsers(const std::string &logonName, bool deleteFolders) {
  std::string logonFolder = ProfileFolderOf(logonName);
  TPolicyFile file;
  if (!file.Readable())
    problems_.push_back("The users could not be removed. " + TPolicyFile::ErrorText());
  try {
    TUsers users;
    // One pass per user listed at the start: a user whose key cannot be
    // deleted stays first and comes round again, but the loop still ends.
    int n = users.Count();
    for (int i = 0; i < n && users.Count() > 0; ++i) {
      TUser &first = users.Items(0);
      // The removal frees first.
      std::string name = first.Name;
      std::string folder = first.GetProfileImagePath();
      // Asked before the removal; every other user goes too, each with its
      // own folder, so the others' entries need not be read for each one.
      std::string kept =
          folder.empty() ? std::string() : users.ProfileFolderKept(name, folder, TUsers::OthersGoToo);
      users.RemoveUserInPlace(name);
      if (!deleteFolders || SameUserName(name, logonName) || folder.empty()) continue;
      if (!logonFolder.empty() && SameFolder(folder, logonFolder)) continue;
      if (!kept.empty()) {
        MessageDlg(kept, mtWarning, mbOK);
        continue;
      }
      std::string refusal; // "Directory to delete not found." for a missing one
      DeleteFolderTree(folder, true, Handle, refusal);
      ShowFolderRefusal(refusal);
    }
  } catch (...) {
    // What was removed so far must reach the file: the profile list has
    // lost those users already.
    file.Commit();
    throw;
  }
  if (!file.Commit())
    problems_.push_back("The removal of the users could not be saved: " + TPolicyFile::ErrorText());
}

std::string TForm1::ProductFolderArgument() {
  std::string folder = Trim(ParamStr(commandLine_, 1));
  if (folder.empty()) {
    BrowseDirectoryDlg1.Options = bfDirectoriesOnly;
    BrowseDirectoryDlg1.Title = kBrowseTitle;
    if (BrowseDirectoryDlg1.Execute(Handle)) folder = BrowseDirectoryDlg1.Selection;
  }
  if (folder.empty()) return folder;
  // "C:" alone means the drive, not the folder that is current on it.
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';
  folder = FullPathName(folder);
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return folder;
}

void TForm1::DeleteProductFolder(const std::string &folder, std::vector<std::string> &restartFiles) {
  if (folder.empty()) return;
  if (!FolderExists(folder)) {
    problems_.push_back(Format(FileExists(folder) ? kFolderIsAFile : kFolderNotFound, folder.c_str()));
    return;
  }
  if (!HoldsProductProgram(folder)) {
    MessageDlg(Format("The folder \"%s\" holds none of Quorvane's programs (Quorv.exe, QVTray.exe, "
                      "QuorvUninstall.exe), so it has not been deleted.",
                      folder.c_str()),
               mtWarning, mbOK);
    problems_.push_back(Format("The folder \"%s\" has not been deleted.", folder.c_str()));
    return;
  }
  TProductRemoval removal = RemoveProductFiles(folder, ProgramPath(), Handle);
  problems_.insert(problems_.end(), removal.problems.begin(), removal.problems.end());
  restartFiles = removal.left;
  if (removal.folderRemoved) return;
  if (!removal.foreign.empty()) {
    left_.push_back(Format(kForeignLeft, folder.c_str(), NameList(removal.foreign).c_str()));
  } else if (removal.problems.empty()) {
    std::vector<std::string> names;
    for (const std::string &f : removal.left) names.push_back(ExtractFileName(f));
    left_.push_back(Format(kLeftForRestart, NameList(names).c_str(), folder.c_str()));
  }
}
