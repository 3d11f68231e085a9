#pragma once
// THints: the hints of a form's controls, a tooltip shown while the mouse
// rests on a control. Statics need SS_NOTIFY to see the mouse.
#include <windows.h>

#include <string>

class THints {
public:
  THints() = default;
  ~THints();
  THints(const THints &) = delete;
  THints &operator=(const THints &) = delete;
  // Shows text over control (the tooltip window is made with the first hint).
  void Add(HWND control, const std::string &text);
  // The text the tooltip holds for control; empty when it has none.
  std::string Text(HWND control) const;
  HWND Handle() const { return tip_; }

private:
  HWND tip_ = nullptr;
};
