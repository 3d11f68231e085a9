// The yardstick of the start-up benchmarks: an empty Win32 window program.
#include <windows.h>

static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Posting the quit message when the window goes ends the loop below, so closing the window ends
  // the program.
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(h, m, w, l);
}

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = inst;
  wc.lpszClassName = "EmptyWindow";
  // A system colour index plus one asks the class for that colour's brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassA(&wc);
  HWND w = CreateWindowA("EmptyWindow", "Empty Window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                         CW_USEDEFAULT, 400, 300, nullptr, nullptr, inst, nullptr);
  ShowWindow(w, SW_SHOW);
  MSG msg;
  // GetMessageA returns -1 on error, so testing for a result above 0 also leaves the loop in that
  // case.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
