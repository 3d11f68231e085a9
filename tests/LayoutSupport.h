#pragma once
// Measuring a window at Windows 95's metrics: its client area, its controls'
// sizes and texts, and whether every text fits the control that shows it.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

// How a text lays out in a control's font: lines at its width, widest line.
struct TTextFit {
  int lines, width, height;
};
struct TControlSeen {
  SIZE size;
  std::string text, cls;
  LONG style;
  TTextFit wrapped, oneLine; // the text at the control's width, and unbroken
};
// One measured window: client size, its place on the screen, and every
// descendant control's size by id (pages included), with the text it shows.
struct TWindowSeen {
  bool seen = false;
  SIZE client{};
  POINT origin{};
  LONG exStyle = 0;
  std::map<int, TControlSeen> controls;
};

TTextFit FitText(HWND control, const std::string &text, int width, bool wrap);
TWindowSeen Measure(HWND w);

// Every text control of a window shows its whole text: a label's wrapped
// lines fit its height, a button's or box's caption fits beside its mark.
void ExpectEveryTextFits(const TWindowSeen &w, const char *window);

// A figure from the window's design: the window's client area (id 0) or a
// control's size; slack 1 where a dialog unit cannot give the exact pixel.
struct TFigure {
  int id;
  int width, height;
  int slack;
  const char *what;
};
void ExpectFigures(const TWindowSeen &w, const std::vector<TFigure> &figures);
