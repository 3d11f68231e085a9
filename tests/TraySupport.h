#pragma once
// Helpers for runs of the built QVTray.exe: the icons in the notification
// area, and work inside a Wine virtual desktop.
#include "ProcessSupport.h"

#include <functional>
#include <string>
#include <vector>

// Starts commandLine in folder on the desktop of that name (empty: this one).
bool StartOn(TProcess &p, const std::string &commandLine, const std::string &folder,
             const std::string &desktop);

// Icons now shown in the notification area of this desktop when it has no
// taskbar (the standalone tray window).
int StandaloneTrayIcons();
// The centre of the only icon in this desktop's notification area, once the
// area shows it; false until then. Without a taskbar the icon is a window of
// its own in the standalone tray. A virtual desktop's taskbar draws its icons
// itself, in squares as tall as the bar laid from its right end, and gives
// each shown icon a tooltip window that it owns.
bool OnlyTrayIcon(POINT &centre);
// Whether that thread is tracking a menu now.
bool InMenuMode(DWORD threadId);

// Runs fn on a thread of this process attached to the desktop of that name
// (windows are found and input is sent there); false when it cannot attach.
bool RunOnDesktop(const std::string &desktop, const std::function<void()> &fn);
// Waits until the desktop's explorer has made its desktop window and a first
// window on it; only then may a thread of this process attach to it.
bool WaitForDesktop(const std::string &desktop, unsigned timeoutMs);
// Starts commandLine on a new Wine virtual desktop of that name and size (the
// size also registered for the name), and waits for the desktop.
bool StartOnNewDesktop(TProcess &p, const std::string &desktop, int width, int height,
                       const std::string &commandLine, const std::string &folder, unsigned timeoutMs);

// Mouse and keys through SendInput (on the calling thread's desktop).
void ClickAt(int x, int y, bool right);
void PressKey(WORD vk);

// The lines of a text file; empty when it is missing.
std::vector<std::string> ReadLines(const std::string &path);
