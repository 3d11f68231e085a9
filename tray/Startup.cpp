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

std::string LogonUserName() {
  std::vector<char> buf(256, '\0');
  DWORD size = 255;
  if (!GetUserNameA(buf.data(), &size)) return std::string();
  return std::string(buf.data());
}

void HideApplicationWindow() {
  ShowWindow(Application->Handle(), SW_HIDE);
  Application->ProcessMessages();
}

bool CheckUserAtStartup() {
  NoUsersFound = false;
  UserRejected = false;
  if (GetStartupMode() != 0 || !FileExists(PolicyFileName)) {
    TurnOff();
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
  }
  if (NoUsersFound) {
    // A file that could not be read lists nobody as well; the box says which it was.
    std::string text = unreadable.empty() ? kNoUsers : Format(kUnreadable, unreadable.c_str());
    DialogService().MessageBox(Application->Handle(), text, kCaption, MB_OK);
    TurnOff();
    return false;
  }
  if (UserRejected) {
    {
      TfrmBadUser notice;
      notice.ShowModal();
    }
    if (!ExitWindowsCall(EWX_LOGOFF)) ExitWindowsCall(EWX_SHUTDOWN | EWX_FORCE);
    return false;
  }
  return true;
}
