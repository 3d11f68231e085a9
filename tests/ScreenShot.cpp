#include "ScreenShot.h"

namespace {
// The rectangle of the screen as rows of 24-bit pixels, bottom row first.
bool ReadRect(const RECT &r, BITMAPINFOHEADER &bi, std::string &pixels) {
  int cx = r.right - r.left, cy = r.bottom - r.top;
  if (cx <= 0 || cy <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, cx, cy);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, cx, cy, screen, r.left, r.top, SRCCOPY);
  SelectObject(mem, old);
  bi = BITMAPINFOHEADER{sizeof bi, cx, cy, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  DWORD rowBytes = ((cx * 3 + 3) & ~3);
  pixels.assign(rowBytes * cy, '\0');
  GetDIBits(mem, bmp, 0, cy, &pixels[0], reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return true;
}

bool SaveRect(const RECT &r, const std::string &file) {
  BITMAPINFOHEADER bi;
  std::string pixels;
  if (!ReadRect(r, bi, pixels)) return false;
  DWORD size = static_cast<DWORD>(pixels.size());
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

int TCapture::CountOtherThan(COLORREF colour, const RECT &r) const {
  int n = 0;
  for (int y = r.top; y < r.bottom && y < height; ++y)
    for (int x = r.left; x < r.right && x < width; ++x)
      if (At(x, y) != colour) ++n;
  return n;
}

TCapture CaptureWindow(HWND window) {
  TCapture c;
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  GdiFlush();
  RECT r;
  BITMAPINFOHEADER bi;
  std::string pixels;
  if (!GetWindowRect(window, &r) || !ReadRect(r, bi, pixels)) return c;
  c.width = bi.biWidth;
  c.height = bi.biHeight;
  size_t rowBytes = ((c.width * 3 + 3) & ~3);
  c.pixels.resize(static_cast<size_t>(c.width) * c.height);
  for (int y = 0; y < c.height; ++y) {
    const unsigned char *row =
        reinterpret_cast<const unsigned char *>(pixels.data()) + (c.height - 1 - y) * rowBytes;
    for (int x = 0; x < c.width; ++x)
      c.pixels[static_cast<size_t>(y * c.width + x)] = RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
  }
  return c;
}

bool SaveWindow(HWND window, const std::string &file) {
  RECT r;
  return GetWindowRect(window, &r) && SaveRect(r, file);
}

bool SaveScreen(const std::string &file) {
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return SaveRect(r, file);
}
