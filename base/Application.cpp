/*
 * Runs the program's single application object: the constructor publishes it through the global
 * Application and creates a hidden top-level window, and every message of that window passes first
 * through the registered hooks. Run and ProcessMessages pull messages and hand each to Dispatch,
 * which tries the accelerator window, then each modeless dialog, and only then translates and
 * dispatches. Errors that escape a handler end in HandleException, which shows a task-modal box
 * owned by ActiveWindow.
 */
#include "Application.h"

#include "CallbackGuard.h"
#include "Dialogs.h"
#include "Form.h"
#include "HiddenWindow.h"

#include <algorithm>

// Set by the constructor and cleared by the destructor only while it still points at that object,
// so ReportCallbackError can tell whether there is an application to show a box.
TApplication *Application = nullptr;

namespace {
const char kWindowClass[] = "TApplication";
}

TApplication::TApplication(HINSTANCE instance) : instance_(instance) {
  Application = this;
  // A real (hidden) top-level window, not a message-only one: Windows sends
  // the end-of-session messages only to top-level windows.
  window_ = std::make_unique<THiddenWindow>(
      kWindowClass, THiddenWindow::TopLevel,
      [this](UINT msg, WPARAM wParam, LPARAM lParam, LRESULT &result) {
        return RunHooks(msg, wParam, lParam, result);
      },
      LoadIconA(instance_, MAKEINTRESOURCEA(1)));
  handle_ = window_->Handle();
}

TApplication::~TApplication() {
  window_.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::SetTitle(const std::string &title) {
  title_ = title;
  SetWindowTextA(handle_, title_.c_str());
}

int TApplication::HookMainWindow(THook hook) {
  // Ids start at 1 and are never reused, so unhooking with a stale id erases nothing rather than
  // removing a later hook.
  hooks_[nextHook_] = std::move(hook);
  return nextHook_++;
}

void TApplication::UnhookMainWindow(int id) { hooks_.erase(id); }

bool TApplication::RunHooks(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT &result) {
  // Copy: a hook may unhook itself.
  auto hooks = hooks_;
  // The map is ordered by id, so hooks run in the order they were added; the first that returns
  // true stops the rest and makes the window's result 0.
  for (auto &h : hooks)
    if (h.second(msg, wParam, lParam)) {
      result = 0;
      return true;
    }
  return false;
}

void TApplication::RemoveModeless(HWND dialog) {
  modeless_.erase(std::remove(modeless_.begin(), modeless_.end(), dialog), modeless_.end());
}

bool TApplication::Dispatch(MSG &msg) {
  // Only ProcessMessages can hand WM_QUIT here, since Run stops as soon as GetMessage returns 0
  // for it; the flag ends both loops.
  if (msg.message == WM_QUIT) {
    terminated_ = true;
    return false;
  }
  if (accel_ && accelWindow_ && IsWindow(accelWindow_) &&
      (msg.hwnd == accelWindow_ || IsChild(accelWindow_, msg.hwnd)) &&
      TranslateAcceleratorA(accelWindow_, accel_, &msg))
    return true;
  for (HWND d : modeless_)
    if (IsWindow(d) && IsDialogMessageA(d, &msg)) return true;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    if (!Dispatch(msg)) break;
}

void TApplication::Run() {
  MSG msg;
  bool idleWork = true;
  while (!terminated_) {
    // OnIdle runs only while the queue is empty and its last call asked for more; an exception
    // stops idle calls until the next message arrives.
    if (idleWork && OnIdle && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      try {
        idleWork = OnIdle();
      } catch (const std::exception &e) {
        idleWork = false;
        HandleException(e);
      }
      continue;
    }
    // Any message may bring more to do when idle.
    idleWork = true;
    BOOL r = GetMessageA(&msg, nullptr, 0, 0);
    // GetMessage returns -1 on failure; the loop ends then just as on WM_QUIT.
    if (r == 0 || r == -1) {
      terminated_ = true;
      break;
    }
    Dispatch(msg);
  }
}

bool TApplication::MainFormClosed() const { return MainForm && MainForm->Closed(); }

void TApplication::Terminate() {
  // Only posts the quit: the loop stops once Run or ProcessMessages reaches the WM_QUIT.
  if (!terminated_) PostQuitMessage(0);
}

void TApplication::HandleException(const std::exception &e) {
  DialogService().MessageBox(ActiveWindow(), e.what(), title_, MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

void TApplication::HandleException() {
  DialogService().MessageBox(ActiveWindow(), "An unexpected error occurred.", title_,
                             MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

bool TApplication::HelpCommand(UINT command, ULONG_PTR data) {
  // Help belongs to the main form while it has a window, else to the hidden application window.
  HWND owner = MainForm && MainForm->Handle ? MainForm->Handle : handle_;
  return DialogService().Help(owner, HelpFile, command, data);
}

int TApplication::MessageBox(const std::string &text, const std::string &caption, UINT flags) {
  return DialogService().MessageBox(ActiveWindow(), text, caption, flags);
}

HWND TApplication::ActiveWindow() const {
  HWND w = GetActiveWindow();
  if (w) return w;
  if (MainForm && MainForm->Handle && IsWindowVisible(MainForm->Handle)) return MainForm->Handle;
  return nullptr;
}

void ReportCallbackError(const std::exception *e) {
  try {
    if (Application) {
      if (e)
        Application->HandleException(*e);
      else
        Application->HandleException();
      return;
    }
    OutputDebugStringA(e ? e->what() : "An unexpected error occurred.");
  } catch (...) {
    // The error box itself failed (no memory left, say): there is nobody
    // left to tell, and nothing may cross into the system's code.
  }
}
