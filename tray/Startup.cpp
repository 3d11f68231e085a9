#include "Startup.h"

#include "Application.h"
#include "BadUser.h"
#include "Dialogs.h"
#include "ExitWindows.h"
#include "Lockdown.h"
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

bool PolicyFileExists() {
  DWORD a = GetFileAttributesA(PolicyFileName.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Closes the policy file when it leaves scope, also on an exception.
struct TPolicyFileGuard {
  ~TPolicyFileGuard() {
    try {
      UnloadPolicyFile();
    } catch (...) {
    }
  }
};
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
  if (GetStartupMode() != 0 || !PolicyFileExists()) {
    TurnOff();
    return false;
  }
  CurrentUserName = LogonUserName();
  std::string unreadable;
  if (CurrentUserName.empty()) {
    UserRejected = true;
  } else {
    TPolicyFileGuard closeFile;
    if (!LoadPolicyFile()) unreadable = PolicyErrorText();
    TUsers users;
    if (users.Count() == 0)
      NoUsersFound = true;
    else
      UserRejected = users.FindUser(CurrentUserName) == nullptr;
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
