#pragma once
// The tray agent's start-up: the logon check that turns away everyone who is
// not listed in the policy file.
#include <string>

extern std::string CurrentUserName; // as the logon gave it
extern bool NoUsersFound;           // the policy file lists nobody
extern bool UserRejected;           // the name is empty or not listed

// Hides the application's own window (the one a taskbar button would belong to).
void HideApplicationWindow();

// Decides whether the logged-on user may stay. Returns true for a listed user;
// otherwise it has switched the lockdown off or logged the user off, and the
// agent is to end without showing anything more.
bool CheckUserAtStartup();

// The logged-on user's name; empty when Windows gives none.
