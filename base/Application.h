#pragma once
// The application object: its hidden window (titled like the application, as
// the other programs look for it), the message loop, hooks on the hidden
// window's messages, help, and the default error box.
#include <windows.h>

#include "Exceptions.h"

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TForm;
class THiddenWindow;

class TApplication {
public:
  explicit TApplication(HINSTANCE instance);
  ~TApplication();
  TApplication(const TApplication &) = delete;
  TApplication &operator=(const TApplication &) = delete;

  HINSTANCE Instance() const { return instance_; }
  HWND Handle() const { return handle_; }
  const std::string &Title() const { return title_; }
  void SetTitle(const std::string &title);
  std::string HelpFile;
  TForm *MainForm = nullptr;

  // A hook sees every message of the hidden window first; true ends its handling.
  using THook = std::function<bool(UINT msg, WPARAM wParam, LPARAM lParam)>;
  int HookMainWindow(THook hook);
  void UnhookMainWindow(int id);

  void ProcessMessages();
  // The message loop; OnIdle runs whenever it finds no message waiting, for
  // as long as it returns true (it has more to do). Each call should be short:
  // input waits for it.
  void Run();
  std::function<bool()> OnIdle;
  void Terminate();
  bool Terminated() const { return terminated_; }
  // The main form has closed (or is closing): its state is gone.
  bool MainFormClosed() const;

  // Runs each time a window's handler of a message has finished and no other
  // handler is still running (not inside the modal loop of a box or dialog
  // that a handler opened): the place to make its changes last.
  std::function<void()> AfterEvent;
  void EventDone() {
    if (AfterEvent) AfterEvent();
  }

  // What no handler caught: a box with the message; the program goes on.
  void HandleException(const std::exception &e);
  void HandleException();

  // Windows Help on HelpFile (through the dialog service).
  bool HelpCommand(UINT command, ULONG_PTR data);
  int MessageBox(const std::string &text, const std::string &caption, UINT flags);
  // The window that should own a box: the thread's active window, else the main form's.
  HWND ActiveWindow() const;

  // Modeless dialogs get keyboard navigation from the loop.
  void AddModeless(HWND dialog) { modeless_.push_back(dialog); }
  void RemoveModeless(HWND dialog);
  // Accelerators translated by the loop for the window given.
  void SetAccelerators(HWND window, HACCEL table) { accelWindow_ = window; accel_ = table; }

private:
  bool RunHooks(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT &result);
  bool Dispatch(MSG &msg);

  HINSTANCE instance_;
  std::unique_ptr<THiddenWindow> window_;
  HWND handle_ = nullptr;
  std::string title_;
  bool terminated_ = false;
  std::map<int, THook> hooks_;
  int nextHook_ = 1;
  std::vector<HWND> modeless_;
  HWND accelWindow_ = nullptr;
  HACCEL accel_ = nullptr;
};

extern TApplication *Application;

// Runs a box or modal dialog (f). When the main form closed while it was up
// (its close box, the uninstaller's close, the end of the session), the
// handler that opened it must not go on with its answer on state that went
// with the form: EAbort ends that handler quietly.
template <class F> auto RunModal(F &&f) -> decltype(f()) {
  bool closedBefore = Application && Application->MainFormClosed();
  auto result = f();
  if (!closedBefore && Application && Application->MainFormClosed()) throw EAbort();
  return result;
}
