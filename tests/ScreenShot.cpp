#include "ScreenShot.h"

namespace {
bool SaveRect(const RECT &r, const std::string &file) {
  int cx = r.right - r.left, cy = r.bottom - r.top;
  if (cx <= 0 || cy <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, cx, cy);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, cx, cy, screen, r.left, r.top, SRCCOPY);
  SelectObject(mem, old);
  BITMAPINFOHEADER bi{sizeof bi, cx, cy, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  DWORD rowBytes = ((cx * 3 + 3) & ~3), size = rowBytes * cy;
  std::string pixels(size, '\0');
  GetDIBits(mem, bmp, 0, cy, &pixels[0], reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(sizeof fh + sizeof bi + size), 0, 0,
                      static_cast<DWORD>(sizeof fh + sizeof bi)};
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  bool ok = WriteFile(h, &fh, sizeof fh, &n, nullptr) && WriteFile(h, &bi, sizeof bi, &n, nullptr) &&
            WriteFile(h, pixels.data(), size, &n, nullptr);
  CloseHandle(h);
  return ok;
}
} // namespace

bool SaveWindow(HWND window, const std::string &file) {
  RECT r;
  return GetWindowRect(window, &r) && SaveRect(r, file);
}

bool SaveScreen(const std::string &file) {
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return SaveRect(r, file);
}
