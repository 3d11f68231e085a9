#pragma once
// Answers the modal dialogs that this thread opens, as a user would: a
// thread timer finds each new dialog with the caption given, notes what it
// shows, types into its edits and presses one of its buttons. One step per
// showing; a showing beyond the steps is noted and cancelled.
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class TDialogDriver {
public:
  // How a step leaves the dialog: a button's id, or one of these.
  enum : int { kCloseBox = -1, kEscape = -2, kEnter = -3 };
  struct Step {
    Step() = default;
    Step(std::map<int, std::string> t, int p = IDOK, std::function<void(HWND)> a = nullptr)
        : texts(std::move(t)), press(p), act(std::move(a)) {}
    std::map<int, std::string> texts; // control id -> text typed
    int press = IDOK;
    // Runs on the open dialog after the typing, before the press: what a
    // user does with the other controls (picks an item, clicks around).
    std::function<void(HWND dialog)> act;
  };
  // What one showing looked like before the step ran.
  struct Shown {
    std::string caption;
    std::map<int, std::string> texts; // every child's text by id
    std::map<int, LONG> styles;       // every child's style by id
    std::map<int, int> passwordChars; // EM_GETPASSWORDCHAR of every edit
    int focus = 0;                    // id of the control with the focus
    bool unexpected = false;          // no step was left for it
  };

  TDialogDriver(const std::string &caption, std::vector<Step> steps);
  ~TDialogDriver();
  TDialogDriver(const TDialogDriver &) = delete;
  TDialogDriver &operator=(const TDialogDriver &) = delete;

  std::vector<Shown> shown;
  size_t StepsLeft() const { return steps_.size() - next_; }

private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void Drive(HWND dialog);
  std::string caption_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  UINT_PTR timer_;
};
