#pragma once
// Screenshots taken inside Wine through the screen's device context: what
// Wine has drawn, dialogs included. (Read from the X server under a bare Xvfb,
// a dialog lying wholly inside its owner comes out black.)
#include <windows.h>

#include <string>

// The window, frame included, as a 24-bit .bmp file.
bool SaveWindow(HWND window, const std::string &file);
// The whole screen (the virtual desktop, when there is one).
bool SaveScreen(const std::string &file);
