// The calls of LaterCalls.h that draw or touch windows: they belong to the
// window layer, so that what links only the registry and path part of base
// (the store) links no window library.
#include "LaterCalls.h"

#include <commctrl.h>

void InitControls(DWORD classes) {
  using TInitEx = BOOL(WINAPI *)(const INITCOMMONCONTROLSEX *);
  INITCOMMONCONTROLSEX icc{sizeof icc, classes};
  if (auto initEx = LaterCallAs<TInitEx>("comctl32.dll", "InitCommonControlsEx")) {
    if (initEx(&icc)) return;
  }
  InitCommonControls();
}

HWND RootWindow(HWND control) {
  using TGetAncestor = HWND(WINAPI *)(HWND, UINT);
  if (auto getAncestor = LaterCallAs<TGetAncestor>("user32.dll", "GetAncestor"))
    return getAncestor(control, GA_ROOT);
  if (!control || !IsWindow(control)) return nullptr;
  // A child's parent is GetParent; a top-level window's GetParent is its
  // owner, where the walk ends.
  HWND w = control;
  while (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) {
    HWND parent = GetParent(w);
    if (!parent) break;
    w = parent;
  }
  return w;
}

void DrawTransparent(HDC dc, int x, int y, int cx, int cy, HDC src, COLORREF transparent) {
  using TTransparentBlt = BOOL(WINAPI *)(HDC, int, int, int, int, HDC, int, int, int, int, UINT);
  if (auto blt = LaterCallAs<TTransparentBlt>("msimg32.dll", "TransparentBlt")) {
    if (blt(dc, x, y, cx, cy, src, 0, 0, cx, cy, transparent)) return;
  }
  // The mask is white where src has the transparent colour and black
  // elsewhere; dc ^ src, & mask, ^ src leaves dc where the mask is white
  // and gives src where it is black.
  HDC maskDC = CreateCompatibleDC(dc);
  HBITMAP mask = CreateBitmap(cx, cy, 1, 1, nullptr);
  if (!maskDC || !mask) {
    if (mask) DeleteObject(mask);
    if (maskDC) DeleteDC(maskDC);
    BitBlt(dc, x, y, cx, cy, src, 0, 0, SRCCOPY);
    return;
  }
  HGDIOBJ oldMask = SelectObject(maskDC, mask);
  COLORREF oldSrcBk = SetBkColor(src, transparent);
  BitBlt(maskDC, 0, 0, cx, cy, src, 0, 0, SRCCOPY);
  SetBkColor(src, oldSrcBk);
  COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
  BitBlt(dc, x, y, cx, cy, src, 0, 0, SRCINVERT);
  BitBlt(dc, x, y, cx, cy, maskDC, 0, 0, SRCAND);
  BitBlt(dc, x, y, cx, cy, src, 0, 0, SRCINVERT);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBk);
  SelectObject(maskDC, oldMask);
  DeleteObject(mask);
  DeleteDC(maskDC);
}
