// A program with a top-level window titled as its command line says (or
// "Quorvane") that ignores close requests, as a program stuck in a question
// of its own would. Copied under the console's or the tray agent's file name
// it stands for one of them; under its own it is a stranger.
#include <windows.h>

#include <cstring>
#include <string>

// A close request is only noted, in the title: "<title> (asked to close)".
static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CLOSE) {
    char title[256] = "";
    GetWindowTextA(h, title, 200);
    if (!strstr(title, " (asked to close)")) {
      strcat(title, " (asked to close)");
      SetWindowTextA(h, title);
    }
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR cmd, int) {
  std::string title = cmd && *cmd ? cmd : "Quorvane";
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = inst;
  wc.lpszClassName = "StubbornWindow";
  RegisterClassA(&wc);
  HWND w = CreateWindowA("StubbornWindow", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                         nullptr, nullptr, inst, nullptr);
  ShowWindow(w, SW_SHOWNOACTIVATE);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
