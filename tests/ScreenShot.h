#pragma once
// Screenshots taken inside Wine through the screen's device context: what
// Wine has drawn, dialogs included. (Read from the X server under a bare Xvfb,
// a dialog lying wholly inside its owner comes out black.)
#include <windows.h>

#include <string>
#include <vector>

// The pixels of a window as it draws itself (WM_PRINT), frame included, top
// row first: what the window shows, whatever covers it on the screen.
struct TCapture {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  // How many pixels of the rectangle (window coordinates) are not colour.
  int CountOtherThan(COLORREF colour, const RECT &r) const;
};
// Empty when the window has no area.
TCapture CaptureWindow(HWND window);

// The window, frame included, as a 24-bit .bmp file.
bool SaveWindow(HWND window, const std::string &file);
// The whole screen (the virtual desktop, when there is one).
bool SaveScreen(const std::string &file);
