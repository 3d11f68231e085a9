#include "Startup.h"

#include "Application.h"
#include "BadUser.h"
#include "Dialogs.h"
#include "ExitWindows.h"
#include "Lockdown.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "Strings.h"
#include "UserSettings.h"

#include <windows.h>

#include <memory>
#include <vector>

std::string CurrentUserName;
bool NoUsersFound = false;
bool UserRejected = false;

namespace {
const char kCaption[] = "Quorvane";
const char kNoUsers[] = "No users were found in your Quorvane configuration file.  Quorvane will "
                        "be turned off.  Please Shutdown and Restart your computer";
const char kDamagedChecked[] =
    "\n\nQuorvane could not tell whether it is switched on, and has checked the logged-on user as "
    "if it were.  To repair the setting, switch Quorvane off and on again in the Quorvane console.";
const char kDamagedNoFile[] = "\n\nThe policy file \"%s\" is missing, so Quorvane has been "
                              "turned off, which has also repaired the setting.";
const char kUnreadable[] = "%s\n\nQuorvane has left the file as it is and will be turned off.  "
                           "Please Shutdown and Restart your computer";

bool AsciiOnly(const std::string &s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// The look-up without reading every user, where the registry's own name
// matching is exactly ours: for names of ASCII characters it folds only a-z,
// as our comparison does (for other letters it folds more). Gives 1 for a
// listed name, 0 for an unlisted one (or an empty list, in empty), -1 when
// only the whole list can tell.
int QuickLookUp(const std::string &name, bool &empty) {
  HKEY users;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UsersKeyName.c_str(), 0, KEY_READ, &users) != ERROR_SUCCESS)
    return -1;
  DWORD subkeys = 0;
  int result = -1;
  if (RegQueryInfoKeyA(users, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
    empty = subkeys == 0;
    if (empty) {
      result = 0;
    } else if (AsciiOnly(name) && name.find('\\') == std::string::npos) {
      HKEY user;
      result = RegOpenKeyExA(users, name.c_str(), 0, KEY_READ, &user) == ERROR_SUCCESS ? 1 : 0;
      if (result == 1) RegCloseKey(user);
    }
  }
  RegCloseKey(users);
  return result;
}
} // namespace

void HideApplicationWindow() {
  ShowWindow(Application->Handle(), SW_HIDE);
  Application->ProcessMessages();
}

bool CheckUserAtStartup() {
  NoUsersFound = false;
  UserRejected = false;
  // A lockdown value that cannot be read leaves the agent unsure whether the
  // lockdown is on; it then checks the user as if it were, since turning a
  // listed machine's users away is the job and letting them in is not.
  std::string damaged;
  int mode = 0;
  try {
    mode = GetStartupMode();
  } catch (const ELockdownValue &e) {
    damaged = e.what();
  }
  if (mode != 0 || !FileExists(PolicyFileName)) {
    // Beside another policy file the machine's switch values are someone
    // else's set-up: only the agent's own start at logon goes.
    if (mode == 2 && OtherPolicyFileNamed())
      RemoveTrayAgentRun();
    else
      TurnOff();
    if (!damaged.empty())
      DialogService().MessageBox(Application->Handle(),
                                 damaged + Format(kDamagedNoFile, PolicyFileName.c_str()), kCaption,
                                 MB_OK | MB_ICONWARNING);
    return false;
  }
  CurrentUserName = LogonUserName();
  std::string unreadable;
  if (CurrentUserName.empty()) {
    UserRejected = true;
  } else {
    TPolicyFile file; // the agent only reads: never committed
    if (!file.Readable()) unreadable = file.ErrorText();
    bool empty = false;
    int listed = QuickLookUp(CurrentUserName, empty);
    if (listed >= 0) {
      NoUsersFound = empty;
      UserRejected = !empty && listed == 0;
    } else {
      TUsers users;
      if (users.Count() == 0)
        NoUsersFound = true;
      else
        UserRejected = users.FindUser(CurrentUserName) == nullptr;
    }
    // A user whose creation never ended may lack any of its restrictions: it
    // is turned away, and a list of no other user counts as empty (the
    // lockdown goes off rather than turning everybody away).
    std::string creating = NoUsersFound ? std::string() : UserBeingCreated();
    if (!creating.empty()) {
      TUsers users;
      bool others = false;
      for (int i = 0; i < users.Count(); ++i) others = others || !SameUserName(users.Items(i).Name, creating);
      NoUsersFound = !others;
      UserRejected = others && (UserRejected || SameUserName(CurrentUserName, creating));
    }
  }
  std::string note = damaged.empty() ? std::string() : damaged + kDamagedChecked;
  if (NoUsersFound) {
    // A file that could not be read lists nobody as well; the box says which it was.
    std::string text = unreadable.empty() ? kNoUsers : Format(kUnreadable, unreadable.c_str());
    if (!note.empty()) text = note + "\n\n" + text;
    DialogService().MessageBox(Application->Handle(), text, kCaption, MB_OK);
    TurnOff();
    return false;
  }
  if (UserRejected) {
    {
      TfrmBadUser notice;
      notice.ShowModal();
    }
    LogOffForGood();
    // Only after the log-off: a box before it would keep the user on the
    // machine for as long as nobody answers it.
    if (!note.empty())
      DialogService().MessageBox(Application->Handle(), note, kCaption, MB_OK | MB_ICONWARNING);
    return false;
  }
  if (!note.empty())
    DialogService().MessageBox(Application->Handle(), note, kCaption, MB_OK | MB_ICONWARNING);
  return true;
}
