// A second yardstick of the console benchmark: the least that the console's
// start-up shows before its password prompt, and nothing of the console's
// own. It loads the common controls, shows a window of the main window's
// size with an empty user list and the five visible tabs over an empty page,
// lets it be drawn, and shows the password prompt over it. Once the prompt
// is answered, it lists one item, which tells the benchmark it is done.
#include <windows.h>
#include <commctrl.h>

namespace {
const int kMain = 100, kPage = 101, kPassword = 102;
const int kList = 1010, kTabs = 1011;

INT_PTR CALLBACK MainProc(HWND w, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_CLOSE) {
    DestroyWindow(w);
    PostQuitMessage(0);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK PageProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

INT_PTR CALLBACK PasswordProc(HWND w, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(w, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}
} // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  HWND main = CreateDialogParamA(inst, MAKEINTRESOURCEA(kMain), nullptr, MainProc, 0);
  if (!main) return 1;
  HWND tabs = GetDlgItem(main, kTabs);
  const char *captions[] = {"User", "Programs", "Win 95 Restrictions", "Hidden Drives", "Win 95 Folders"};
  for (int i = 0; i < 5; ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char *>(captions[i]);
    SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  HWND page = CreateDialogParamA(inst, MAKEINTRESOURCEA(kPage), main, PageProc, 0);
  RECT r;
  GetWindowRect(tabs, &r);
  MapWindowPoints(nullptr, main, reinterpret_cast<POINT *>(&r), 2);
  SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  SetWindowPos(page, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
  ShowWindow(main, SW_SHOW);
  UpdateWindow(main);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  DialogBoxParamA(inst, MAKEINTRESOURCEA(kPassword), main, PasswordProc, 0);
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.pszText = const_cast<char *>("Listed");
  SendDlgItemMessageA(main, kList, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  while (GetMessageA(&msg, nullptr, 0, 0) > 0)
    if (!IsDialogMessageA(main, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  return 0;
}
