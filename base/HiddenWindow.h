#pragma once
// A window nobody sees that receives messages for an object: the application's,
// a popup menu's owner, a tray icon's callback window. The object's handler
// runs behind the callback guard; what it leaves unhandled goes to
// DefWindowProc.
#include <windows.h>

#include <functional>
#include <string>

class THiddenWindow {
public:
  enum TKind {
    TopLevel,   // hidden, on no task bar button: it gets the end-of-session
                // messages and broadcasts such as "TaskbarCreated"
    ToolWindow, // hidden top-level tool window: may become the foreground
                // window, as a popup menu's owner must
    MessageOnly // reached only by its handle: nobody finds it by enumerating
  };
  // True when the message is handled; result is then what the window answers.
  using THandler = std::function<bool(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT &result)>;

  THiddenWindow(const char *className, TKind kind, THandler handler, HICON classIcon = nullptr);
  ~THiddenWindow();
  THiddenWindow(const THiddenWindow &) = delete;
  THiddenWindow &operator=(const THiddenWindow &) = delete;

  HWND Handle() const { return handle_; }

private:
  static LRESULT CALLBACK WndProc(HWND, UINT, WPARAM, LPARAM);
  THandler handler_;
  HWND handle_ = nullptr;
};
