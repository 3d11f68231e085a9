// The new-user wizard's Finish: the user, its settings in a fixed order, its
// shell folders and its shortcuts.
#include "NewUserWizard.h"

#include "Application.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "FolderUtils.h"
#include "Main.h"
#include "Paths.h"
#include "ShellLinks.h"
#include "UserSettings.h"
#include "WaitCursor.h"

namespace {
const char kNoSource[] = "There was an error accessing the selected user's Program Folder.  A blank "
                         "program folder will be created for the new user.";
const char kNotMade[] = "The user %s has been created, but the following could not be made:";

int Switch(const TCheckBox &box) { return box.Checked() ? 1 : 0; }
} // namespace

std::string CopiedProgramsFolder(const std::string &profile, const std::string &srcStartMenu,
                                 const std::string &srcPrograms) {
  std::string s = srcStartMenu;
  while (!s.empty() && s.back() == '\\') s.pop_back();
  // Only a real sub-path counts: the Start Menu path and a backslash, and a
  // source without a Start Menu folder holds nothing.
  if (!s.empty() && srcPrograms.size() > s.size() + 1 &&
      SameText(srcPrograms.substr(0, s.size()), s) && srcPrograms[s.size()] == '\\')
    return profile + "Start Menu\\" + srcPrograms.substr(s.size() + 1);
  return std::string();
}

void TfrmWizard::cmdFinishClick() {
  TWaitCursor wait;
  std::string refusal = NameRefusal();
  TUser *user = nullptr;
  if (refusal.empty()) {
    try {
      user = &Users->AddUser(txtName.Text(), TUsers::ToBeFinished);
    } catch (const Exception &e) {
      refusal = e.what();
    }
  }
  if (!user) {
    // The name alone must not cost the administrator every other answer:
    // back to the name, everything else as it was.
    ShowMessage(refusal);
    ShowPage(PageName);
    cmdFinish.SetEnabled(false);
    cmdBack.SetEnabled(false);
    SetDefaultButton(cmdNext);
    txtNameChange();
    txtName.SetFocus();
    return;
  }

  // From here on the user exists: the wizard closes whatever happens, also
  // when a write fails (its box comes after).
  struct TEnd {
    TfrmWizard &w;
    ~TEnd() {
      w.FreeAllowedApps();
      w.SetModalResult(mrOk);
      w.Close();
    }
  } end{*this};
  std::vector<std::string> failures = CreateUser(*user);
  // Whatever could not be made is said below; the user has all it gets.
  Users->FinishAddingUser(user->Name);
  if (!failures.empty()) {
    std::string text = Format(kNotMade, user->Name.c_str());
    for (const std::string &f : failures) text += "\r\n" + f;
    MessageDlg(text, mtWarning, mbOK);
  }
}

std::vector<std::string> TfrmWizard::CreateUser(TUser &user) {
  std::vector<std::string> failures;
  auto makeFolder = [&](const std::string &dir) {
    if (dir.empty() || FolderExists(dir)) return;
    CreateFolder(dir);
    if (!FolderExists(dir)) failures.push_back("the folder " + dir);
  };

  NewUserIconFile = Trim(NewUserIconFile);
  if (NewUserIconFile.empty()) NewUserIconFile = ProgramFolder() + "default.ico";
  if (!FileExists(NewUserIconFile)) NewUserIconFile.clear();
  user.SetIconFile(NewUserIconFile);

  // The restrictions, in this order; NoConfigure also sets the five Control
  // Panel restrictions.
  using S = TSetting;
  const struct {
    const TCheckBox &box;
    TSetting setting;
  } switches[] = {{chkNoRun, S::NoRun},
                  {chkNoFind, S::NoFind},
                  {chkNoSettings, S::NoSetFolders},
                  {chkNoSettings, S::NoSetTaskbar},
                  {chkNoDesktop, S::NoDesktop},
                  {chkNoRegEdit, S::DisableRegistryTools},
                  {chkNoDOS, S::NoDOS},
                  {chkNoSDOM, S::NoRealMode},
                  {chkRestrictSystem, S::NoConfigure}};
  for (const auto &sw : switches) user.SetInt(sw.setting, Switch(sw.box));
  CreationStep("restrictions");

  int mask = 0;
  for (int i = 0; i < lstHideDrives.Count(); ++i)
    if (lstHideDrives.Selected(i)) mask |= DriveBit(lstHideDrives.Text(i));
  user.SetNoDrives(mask);
  user.SetRestrictRun(Switch(chkRunListed));

  for (int i = 0; i < lstAllowedApplications.Count(); ++i)
    user.AddAllowedApp(lstAllowedApplications.Text(i));
  user.AddAllowedApp("Quorv.exe");
  user.AddAllowedApp("QVTray.exe");
  CreationStep("allowed programs");

  const std::string profile = AddBackslash(user.GetProfileImagePath());
  const std::string startMenu = profile + "Start Menu";
  const std::string programs = profile + "Start Menu\\Programs";
  auto emptyFolder = [&] {
    user.SetStartMenuFolder(startMenu);
    makeFolder(user.GetStartMenuFolder());
    user.SetProgramsFolder(user.GetStartMenuFolder() + "\\Programs");
    makeFolder(user.GetProgramsFolder());
  };

  if (chkRunListed.Checked()) {
    emptyFolder();
    CreateAllowedAppShortcuts(programs, failures);
  } else if (btnEmptyStartMenu.Checked()) {
    emptyFolder();
  } else {
    int selected = lstviewUsers.Selected();
    TUser *source = selected < 0 || !Users ? nullptr : Users->FindUser(lstviewUsers.ItemCaption(selected));
    if (!source) {
      ShowMessage(kNoSource);
      emptyFolder();
    } else if (btnShareStartMenu.Checked()) {
      user.SetStartMenuFolder(source->GetStartMenuFolder());
      user.SetProgramsFolder(source->GetProgramsFolder());
    } else {
      std::string srcS = source->GetStartMenuFolder(), srcP = source->GetProgramsFolder();
      user.SetStartMenuFolder(startMenu);
      user.SetProgramsFolder(programs);
      // A profile folder kept from an earlier user of this name may hold the
      // same files: they are replaced without the shell asking.
      auto copy = [&](const std::string &from, const std::string &to) {
        if (Trim(from).empty()) return; // nothing to copy
        std::string refusal;
        if (CopyFolderTree(from, to, Handle, refusal, true) != 0)
          failures.push_back("a copy of " + from + " in " + to + (refusal.empty() ? "" : ": " + refusal));
      };
      copy(srcS, startMenu);
      // A source without one of the folders still leaves the new user both.
      makeFolder(startMenu);
      std::string inside = CopiedProgramsFolder(profile, srcS, srcP);
      if (!inside.empty())
        user.SetProgramsFolder(inside);
      else
        copy(srcP, programs);
      makeFolder(user.GetProgramsFolder());
    }
  }

  makeFolder(AddBackslash(user.GetProgramsFolder()) + "StartUp");
  user.SetDesktopFolder(profile + "Desktop");
  makeFolder(user.GetDesktopFolder());
  user.SetFavoritesFolder(profile + "Favorites");
  makeFolder(user.GetFavoritesFolder());
  user.SetRecentFolder(profile + "Recent");
  makeFolder(user.GetRecentFolder());

  CreationStep("folders");
  if (chkCreateShortcut.Checked()) {
    std::string owner = OwnerName(user.Name);
    std::string desktop = user.GetDesktopFolder();
    struct {
      std::string target, name, icon;
    } links[] = {{user.GetProgramsFolder(), owner + " Programs", NewUserIconFile},
                 {user.GetFavoritesFolder(), owner + " Favorites", ""}};
    for (auto &l : links) {
      std::string file = desktop + "\\" + l.name + ".lnk";
      if (FAILED(CreateShortcutFile(l.target, file, "Shortcut to " + l.name, l.icon)))
        failures.push_back("the shortcut " + file);
    }
  }
  CreationStep("shortcuts");
  return failures;
}

void TfrmWizard::CreateAllowedAppShortcuts(const std::string &folder,
                                           std::vector<std::string> &failures) {
  const std::string dir = AddBackslash(folder);
  try {
    for (int i = 0; i < lstAllowedApplications.Count(); ++i) {
      const TAllowedApp *app = static_cast<const TAllowedApp *>(lstAllowedApplications.Object(i));
      if (!app || !app->CreateShortcut) continue; // a Run-key line, or no shortcut wanted
      std::string target = app->Path.empty() ? lstAllowedApplications.Text(i) : app->Path;
      if (target.empty()) break;
      if (target[0] >= 'a' && target[0] <= 'z') target[0] = static_cast<char>(target[0] - 'a' + 'A');
      std::string shortName = ExtractFileName(target);
      shortName.resize(shortName.size() - ExtractFileExt(shortName).size());
      std::string file = dir + shortName + ".lnk";
      if (FAILED(CreateShortcutFile(target, file, shortName, "")))
        failures.push_back("the shortcut " + file);
    }
  } catch (const std::exception &) {
    // The remaining programs get no shortcut.
  }
}
