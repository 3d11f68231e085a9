#pragma once
// Helpers for runs of the built QVTray.exe: the user name a run logs on with,
// the icons in the notification area, and work inside a Wine virtual desktop.
#include "ProcessSupport.h"

#include <functional>
#include <string>
#include <vector>

// This process's environment with USER set to user: what GetUserName gives the
// program started with it. A null user leaves USER out.
std::vector<char> EnvironmentWithUser(const char *user);
// Starts commandLine in folder with that environment; desktop: the desktop to
// start it on (empty: this one).
bool StartWithUser(TProcess &p, const std::string &commandLine, const std::string &folder,
                   const char *user, const std::string &desktop = std::string());

// Icons now shown in the notification area of this desktop when it has no
// taskbar (the standalone tray window).
int StandaloneTrayIcons();

// Runs fn on a thread of this process attached to the desktop of that name
// (windows are found and input is sent there); false when it cannot attach.
bool RunOnDesktop(const std::string &desktop, const std::function<void()> &fn);
// Waits until the desktop can be opened (its first program started).
bool WaitForDesktop(const std::string &desktop, unsigned timeoutMs);

// Mouse and keys through SendInput (on the calling thread's desktop).
void ClickAt(int x, int y, bool right);
void PressKey(WORD vk);

// The lines of a text file; empty when it is missing.
std::vector<std::string> ReadLines(const std::string &path);
