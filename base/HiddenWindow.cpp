/*
 * Creates a hidden window of one of three kinds and sends its messages to a stored handler. The
 * constructor registers the class with the static WndProc and passes this object as the creation
 * parameter. WndProc stores that pointer in GWLP_USERDATA at WM_NCCREATE and reads it back for
 * every message. The destructor clears the pointer before it destroys the window.
 */
#include "HiddenWindow.h"

#include "CallbackGuard.h"

THiddenWindow::THiddenWindow(const char *className, TKind kind, THandler handler, HICON classIcon)
    : handler_(std::move(handler)) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.lpszClassName = className;
  wc.hIcon = classIcon;
  RegisterClassA(&wc); // a second object of the class finds it registered
  DWORD exStyle = kind == ToolWindow ? WS_EX_TOOLWINDOW : 0;
  // TopLevel gets a captioned popup with a system menu and a minimize box, ToolWindow a bare
  // popup, and MessageOnly no style bits.
  DWORD style = kind == TopLevel ? WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
                : kind == ToolWindow ? WS_POPUP
                                     : 0;
  HWND parent = kind == MessageOnly ? HWND_MESSAGE : nullptr;
  handle_ = CreateWindowExA(exStyle, className, "", style, 0, 0, 0, 0, parent, nullptr, instance, this);
}

THiddenWindow::~THiddenWindow() {
  if (!handle_) return;
  // The pointer is cleared first, so the messages DestroyWindow sends find no object and go to
  // DefWindowProcA.
  SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
  DestroyWindow(handle_);
}

LRESULT CALLBACK THiddenWindow::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto *create = reinterpret_cast<CREATESTRUCTA *>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Messages that come before WM_NCCREATE read a zero pointer and take the DefWindowProcA path.
  auto *self = reinterpret_cast<THiddenWindow *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  LRESULT result = 0;
  // The window's messages reach the handler only once the object has its
  // handle: the creation messages are the system's own.
  if (self && self->handle_ == hwnd && self->handler_ &&
      GuardCallback(false, [&] { return self->handler_(msg, wParam, lParam, result); }))
    return result;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
