// The main window's user commands, the lockdown switch and the about box.
#include "Main.h"
#include "NewUserWizard.h"

#include "About2.h"
#include "Application.h"
#include "Dialogs.h"
#include "FolderUtils.h"
#include "Lockdown.h"
#include "Strings.h"
#include "UserSettings.h"
#include "resource.h"

namespace {
const char kRemoveCaption[] = "Remove User";
const char kSelectUser[] = "Select a User to Remove";
const char kKeepOne[] = "You Must Keep at Least one User in the List";
const char kConfirmRemove[] = "Are you sure you want to remove the following user: %s?";
const char kNotFound[] = "The selected user was not found";
const char kConfirmFolder[] = "Do you want to remove the user's profile directory: %s?  WARNING: "
                              "All subdirectories and files in the path will be deleted!";
const char kHalfMade[] =
    "A Quorvane session that did not end properly was creating the user \"%s\", who may lack "
    "settings, folders or shortcuts, and is not let in at logon until this is decided.\n\nDo you "
    "want to remove this user?  Yes: the user is removed%s.  No: the user is kept as it is; check "
    "its settings.";
const char kWithFolder[] = " with its profile-list entry and the profile folder \"%s\" made for it";
const char kWithoutFolder[] = " with its profile-list entry; no profile folder was made for it";

const char kTurnedOff[] =
    "Windows will no longer start-up with Quorvane.  You must restart Windows for this change to "
    "take effect.  \r\n\r\nWindows may prompt you for a user-name and password the next time you "
    "start Windows.  If that occurs, enter a name without a password.  Windows will then startup "
    "without any Quorvane restrictions.  If your computer is setup to run on a network, Windows "
    "will continue to prompt you for a password each time Windows is started.";
const char kTurnedOn[] =
    "Windows will now start-up with Quorvane restrictions in effect.  You must restart Windows for "
    "this change to take effect.  \r\n\r\nWindows will prompt you for a user-name and password the "
    "next time you start Windows.  You must enter the name of a user on the Quorvane user list.  "
    "If this is the first time the user has logged on, Windows will prompt the user to supply a "
    "new Windows password.  Windows will then startup with whatever Quorvane restrictions have "
    "been placed on the user.  Only authorized users may logon to Windows 95 when Quorvane is "
    "active.";

// Moves a control by dx, dy pixels within its parent.
void MoveBy(HWND control, int dx, int dy) {
  // GetWindowRect gives screen coordinates. MapWindowPoints turns both corners (2 points) into the
  // parent's client coordinates, which is what SetWindowPos expects for a child window.
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT *>(&r), 2);
  SetWindowPos(control, nullptr, r.left + dx, r.top + dy, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
} // namespace

// The speed buttons and the menu items share the same handlers, so a button and its menu item
// always do the same thing.
void TfrmMain::AttachCommands() {
  SpeedButton1.OnClick = [this] { NewUserWizard1Click(); };
  OnMenu(IDM_ADDUSER, [this] { NewUserWizard1Click(); });
  SpeedButton2.OnClick = [this] { RemoveUser1Click(); };
  OnMenu(IDM_REMOVEUSER, [this] { RemoveUser1Click(); });
  imgOnOff.OnClick = [this] { imgOnOffClick(); };
  OnMenu(IDM_ABOUT, [this] { AboutQuorvane1Click(); });
}

// The wizard is scoped so that its window is gone before the list is read again.
void TfrmMain::NewUserWizard1Click() {
  {
    TfrmWizard wizard(this);
    wizard.ShowModal();
  }
  // The wizard may have added a user; it is listed, none selected.
  CurrentUser = nullptr;
  RefreshUserList();
}

// The checks run in order: a selection, at least two users, confirmation, then the user found by
// the item's caption. With one user left, kKeepOne is shown and nothing is removed.
void TfrmMain::RemoveUser1Click() {
  int sel = lvUsers.Selected();
  if (sel < 0) {
    DialogService().MessageBox(Handle, kSelectUser, kRemoveCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (!Users || Users->Count() < 2) {
    DialogService().MessageBox(Handle, kKeepOne, kRemoveCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  std::string name = lvUsers.ItemCaption(sel);
  if (MessageDlg(Format(kConfirmRemove, name.c_str()), mtConfirmation, mbYesNoCancel) != mrYes)
    return;
  // No user by that caption means the list no longer matches Users, so the list is refreshed
  // instead.
  TUser *user = Users->FindUser(name);
  if (!user) {
    MessageDlg(kNotFound, mtWarning, mbOK);
    RefreshUserList();
    return;
  }

  // The folder's fate never stops the removal; what went wrong with it is said.
  try {
    std::string dir = user->GetProfileImagePath();
    // A non-empty result from ProfileFolderKept is shown in place of the deletion question, so
    // that folder is never offered for deletion. An empty profile path skips that check and goes
    // straight to the question.
    std::string kept = dir.empty() ? std::string() : Users->ProfileFolderKept(user->Name, dir);
    std::string refusal;
    if (!kept.empty())
      MessageDlg(kept, mtWarning, mbOK);
    else if (MessageDlg(Format(kConfirmFolder, dir.c_str()), mtConfirmation, mbYesNoCancel) == mrYes)
      DeleteFolderTree(dir, true, Handle, refusal); // an empty path deletes nothing
    ShowFolderRefusal(refusal);
  } catch (const std::exception &e) {
    MessageDlg(e.what(), mtWarning, mbOK);
  }

  // The removal reloads Users, which frees every TUser: nothing may use the
  // old ones afterwards, also when the removal fails half way.
  CurrentUser = nullptr;
  user = nullptr;
  // If the removal throws, Users and the list are reloaded so that neither shows freed users, and
  // then the original exception goes on to the caller.
  try {
    Users->RemoveUser(name);
  } catch (...) {
    try {
      Users->Load();
      RefreshUserList();
    } catch (...) {
      // The removal's own error, rethrown below, is the one to report; a
      // list that cannot be reloaded after it has nothing more to say.
    }
    throw;
  }
  RefreshUserList();
}

// Runs at start-up, before the first-run set-up. "No" keeps the user through FinishAddingUser.
// "Yes" first deals with the folder made for the user, then removes the user and saves straight
// away.
void TfrmMain::OfferHalfMadeUser() {
  std::string name = UserBeingCreated();
  if (name.empty() || !Users) return;
  std::string made = FolderMadeForUserBeingCreated();
  // The question's ending names the folder only when one was recorded. For example, an empty made
  // gives the kWithoutFolder text.
  std::string with = made.empty() ? kWithoutFolder : Format(kWithFolder, made.c_str());
  if (Application->MessageBox(Format(kHalfMade, name.c_str(), with.c_str()), Application->Title(),
                              MB_YESNO | MB_ICONQUESTION) != IDYES) {
    Users->FinishAddingUser(name);
    return;
  }
  try {
    // The folder is checked to exist before both ProfileFolderKept and the deletion, so a recorded
    // folder that is no longer there is neither examined nor deleted.
    std::string kept = made.empty() || !FolderExists(made) ? std::string() : Users->ProfileFolderKept(name, made);
    std::string refusal;
    if (!kept.empty())
      MessageDlg(kept, mtWarning, mbOK);
    else if (!made.empty() && FolderExists(made))
      DeleteFolderTree(made, true, Handle, refusal);
    ShowFolderRefusal(refusal);
  } catch (const std::exception &e) {
    MessageDlg(e.what(), mtWarning, mbOK);
  }
  // CurrentUser is cleared before RemoveUser so that nothing keeps pointing at a TUser that the
  // removal frees.
  CurrentUser = nullptr;
  Users->RemoveUser(name);
  SaveChanges();
}

// The bevel's style holds the switch's state: raised means on, as ShowSwitchState sets it from the
// startup mode. In read-only mode nothing changes.
void TfrmMain::imgOnOffClick() {
  if (readOnly_) return;
  if (bevelOnOff.Style() == TBevel::bsRaised) {
    TurnOff();
    bevelOnOff.SetStyle(TBevel::bsLowered);
    imgOnOff.SetIcon(imgOff.Handle());
    // Turning off shifts the picture one pixel right and down so it looks pressed. Turning on
    // shifts it back by -1, -1, so repeated clicks leave it where it started.
    MoveBy(imgOnOff.Handle, 1, 1);
    lblOnOff.SetCaption(kSwitchOffText);
    DialogService().MessageBox(Handle, kTurnedOff, Application->Title(), MB_OK | MB_ICONINFORMATION);
  } else {
    TurnOn();
    bevelOnOff.SetStyle(TBevel::bsRaised);
    imgOnOff.SetIcon(imgOn.Handle());
    MoveBy(imgOnOff.Handle, -1, -1);
    lblOnOff.SetCaption(kSwitchOnText);
    DialogService().MessageBox(Handle, kTurnedOn, Application->Title(), MB_OK | MB_ICONINFORMATION);
  }
}

// The about box is shown modally and destroyed when this method returns.
void TfrmMain::AboutQuorvane1Click() {
  TAboutBox box(this);
  box.ShowModal();
}
