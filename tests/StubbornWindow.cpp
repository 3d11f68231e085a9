// A program with a top-level window titled as its command line says (or
// "Quorvane") that ignores close requests, as a program stuck in a question
// of its own would.
#include <windows.h>

#include <string>

static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CLOSE) return 0;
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
