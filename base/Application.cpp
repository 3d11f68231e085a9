#include "Application.h"

#include "Dialogs.h"
#include "Form.h"

#include <algorithm>

TApplication *Application = nullptr;

namespace {
const char kWindowClass[] = "TApplication";
}

TApplication::TApplication(HINSTANCE instance) : instance_(instance) {
  Application = this;
  WNDCLASSA wc{};
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance_;
  wc.lpszClassName = kWindowClass;
  wc.hIcon = LoadIconA(instance_, MAKEINTRESOURCEA(1));
  RegisterClassA(&wc);
  // A real (hidden) top-level window, not a message-only one: Windows sends
  // the end-of-session messages only to top-level windows.
  handle_ = CreateWindowExA(0, kWindowClass, "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                            0, 0, 0, 0, nullptr, nullptr, instance_, this);
}

TApplication::~TApplication() {
  if (handle_) DestroyWindow(handle_);
  if (Application == this) Application = nullptr;
}

void TApplication::SetTitle(const std::string &title) {
  title_ = title;
  SetWindowTextA(handle_, title_.c_str());
}

int TApplication::HookMainWindow(THook hook) {
  hooks_[nextHook_] = std::move(hook);
  return nextHook_++;
}

void TApplication::UnhookMainWindow(int id) { hooks_.erase(id); }

LRESULT CALLBACK TApplication::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TApplication *app = Application;
  if (app && app->handle_ == hwnd) {
    try {
      // Copy: a hook may unhook itself.
      auto hooks = app->hooks_;
      for (auto &h : hooks)
        if (h.second(msg, wParam, lParam)) return 0;
    } catch (const std::exception &e) {
      app->HandleException(e);
    } catch (...) {
      app->HandleException();
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void TApplication::RemoveModeless(HWND dialog) {
  modeless_.erase(std::remove(modeless_.begin(), modeless_.end(), dialog), modeless_.end());
}

bool TApplication::Dispatch(MSG &msg) {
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
  while (!terminated_) {
    BOOL r = GetMessageA(&msg, nullptr, 0, 0);
    if (r == 0 || r == -1) {
      terminated_ = true;
      break;
    }
    Dispatch(msg);
  }
}

void TApplication::Terminate() {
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
  HWND owner = MainForm && MainForm->Handle ? MainForm->Handle : handle_;
  return WinHelpA(owner, HelpFile.c_str(), command, data) != FALSE;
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
