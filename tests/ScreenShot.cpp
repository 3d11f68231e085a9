/*
 * Captures windows and the screen for tests. CaptureWindow has the window draw itself into a
 * memory bitmap with PrintWindow and turns the 32-bit rows into one COLORREF per pixel in a
 * TCapture, which CountOtherThan then scans. SaveWindow and SaveScreen instead copy what the
 * screen shows in a rectangle with BitBlt and write it as a 24-bit BMP file.
 */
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
  // The bitmap is taken out of the DC before GetDIBits, which wants it unselected.
  SelectObject(mem, old);
  bi = BITMAPINFOHEADER{sizeof bi, cx, cy, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Rows are padded to 4 bytes: 5 pixels take 15 bytes, stored in 16.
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
  // Pixels start right after the two headers, and the file size adds the pixel bytes to those
  // headers.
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
  // Rows and columns past the capture's size are skipped, so r may reach beyond it.
  for (int y = r.top; y < r.bottom && y < height; ++y)
    for (int x = r.left; x < r.right && x < width; ++x)
      if (At(x, y) != colour) ++n;
  return n;
}

TCapture CaptureWindow(HWND window) {
  TCapture c;
  RECT r;
  // A failed or empty window rectangle returns the capture as default-constructed.
  if (!GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top) return c;
  c.width = r.right - r.left;
  c.height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, c.width, c.height);
  HGDIOBJ old = SelectObject(mem, bmp);
  // Drawn into the bitmap by the window itself: what other windows on the
  // same display cover makes no difference.
  PrintWindow(window, mem, 0);
  SelectObject(mem, old);
  // A negative height asks for top-down rows, so row y of the window is row y of raw.
  BITMAPINFOHEADER bi{sizeof bi, c.width, -c.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<DWORD> raw(static_cast<size_t>(c.width) * c.height);
  GetDIBits(mem, bmp, 0, c.height, raw.data(), reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  c.pixels.resize(raw.size());
  // Each DWORD holds blue in the low byte and red in bits 16-23, so 0x00FF0000 becomes RGB(255, 0,
  // 0).
  for (size_t i = 0; i < raw.size(); ++i)
    c.pixels[i] = RGB((raw[i] >> 16) & 0xFF, (raw[i] >> 8) & 0xFF, raw[i] & 0xFF);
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
