/*
 * TPicture owns at most one GDI handle, of the kind the file extension chose in LoadFromFile, and
 * Draw dispatches on kind_. A new handle is made before Clear frees the old one, so a failed load
 * leaves the previous picture. TPictureImage subclasses its static so that a left press, followed
 * by its release inside the static, makes one click. When the subclass could not be set, it uses
 * the static's STN_CLICKED and STN_DBLCLK instead. HandleDrawItem paints the owner-drawn static.
 */
#include "Picture.h"

#include "CallbackGuard.h"
#include "Strings.h"
#include "Subclass.h"
#include "SystemErrors.h"

#include <commctrl.h>

#include <vector>

namespace {
const char kIconInvalid[] = "Icon image is not valid";
const char kBitmapInvalid[] = "Bitmap image is not valid";
const char kMetafileInvalid[] = "Metafile is not valid";
const char kUnknownExtension[] = "Unknown picture file extension (%s)";
const char kCannotOpen[] = "Cannot open file \"%s\". %s";

// A metafile of the 16-bit kind, with or without the placeable header that
// drawing programs put before it.
HENHMETAFILE LoadWindowsMetafile(const std::string &bytes) {
  size_t offset = 0;
  // When the first four bytes match, the 22 bytes before them are skipped and SetWinMetaFileBits
  // gets the rest.
  if (bytes.size() >= 22 && static_cast<unsigned char>(bytes[0]) == 0xD7 &&
      static_cast<unsigned char>(bytes[1]) == 0xCD && static_cast<unsigned char>(bytes[2]) == 0xC6 &&
      static_cast<unsigned char>(bytes[3]) == 0x9A)
    offset = 22;
  // A remainder that is too short gives nullptr, which the caller reports as an invalid metafile.
  if (bytes.size() < offset + 18) return nullptr;
  return SetWinMetaFileBits(static_cast<UINT>(bytes.size() - offset),
                            reinterpret_cast<const BYTE *>(bytes.data() + offset), nullptr, nullptr);
}

// Opens the file in every case, so a missing or locked file raises EInOutError with the system's
// message. Reads the whole file only when read is set.
std::string ReadWhole(const std::string &fileName, bool read) {
  HANDLE f = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    throw EInOutError(Format(kCannotOpen, fileName.c_str(), SystemMessage(code).c_str()), code);
  }
  std::string bytes;
  char buf[65536];
  DWORD n = 0;
  while (read && ReadFile(f, buf, sizeof buf, &n, nullptr) && n > 0) bytes.append(buf, n);
  CloseHandle(f);
  return bytes;
}
} // namespace

void TPicture::Clear() {
  if (icon_) DestroyIcon(icon_);
  if (bitmap_) DeleteObject(bitmap_);
  if (metafile_) DeleteEnhMetaFile(metafile_);
  icon_ = nullptr;
  bitmap_ = nullptr;
  metafile_ = nullptr;
  kind_ = pkNone;
}

void TPicture::LoadFromFile(const std::string &fileName) {
  std::string ext = ExtractFileExt(fileName);
  // A leading dot is dropped before the comparison and put back for the message. For example,
  // "photo.Bmp" gives "BMP", and "notes.txt" is reported as ".txt".
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  std::string upper = UpperCaseAZ(ext);
  if (upper != "ICO" && upper != "BMP" && upper != "WMF" && upper != "EMF")
    throw EInvalidGraphic(Format(kUnknownExtension, ext.empty() ? "" : ("." + ext).c_str()));
  // A file that cannot be opened is a file error, not a bad picture. Only
  // the old metafile kind is read here; the others are loaded by the system.
  std::string bytes = ReadWhole(fileName, upper == "WMF");
  if (upper == "ICO") {
    HICON icon = static_cast<HICON>(
        LoadImageA(nullptr, fileName.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
    if (!icon) throw EInvalidGraphic(kIconInvalid);
    // Clear runs only once the new handle exists, so a load that throws leaves the old picture in
    // place.
    Clear();
    icon_ = icon;
    kind_ = pkIcon;
  } else if (upper == "BMP") {
    HBITMAP bmp = static_cast<HBITMAP>(
        LoadImageA(nullptr, fileName.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!bmp) throw EInvalidGraphic(kBitmapInvalid);
    Clear();
    bitmap_ = bmp;
    kind_ = pkBitmap;
  } else {
    // The system reads an .emf by its name; a .wmf is built from the bytes read above.
    HENHMETAFILE meta = upper == "EMF" ? GetEnhMetaFileA(fileName.c_str()) : LoadWindowsMetafile(bytes);
    if (!meta) throw EInvalidGraphic(kMetafileInvalid);
    Clear();
    metafile_ = meta;
    kind_ = pkMetafile;
  }
}

void TPicture::Draw(HDC dc, const RECT &rect) const {
  switch (kind_) {
  case pkIcon:
    // Zero width and height with DI_DEFAULTSIZE draw the icon at the system's default icon size.
    DrawIconEx(dc, rect.left, rect.top, icon_, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
    break;
  case pkBitmap: {
    BITMAP bm{};
    // GetObjectA gives the bitmap's own size. The old object is selected back before the memory DC
    // is deleted, so the bitmap is not left selected into it.
    GetObjectA(bitmap_, sizeof bm, &bm);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bitmap_);
    BitBlt(dc, rect.left, rect.top, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    break;
  }
  case pkMetafile: PlayEnhMetaFile(dc, metafile_, &rect); break;
  default: break;
  }
}

TPictureImage::~TPictureImage() {
  // Unhooked only while still hooked; WM_NCDESTROY has already removed the subclass and cleared
  // hooked_.
  if (hooked_ && Handle) UnsubclassWindow(Handle, SubclassProc, 1);
}

void TPictureImage::Attach(TForm &form, int id, HWND dialog) {
  TControl::Attach(form, id, dialog);
  // hooked_ records whether the subclass took; HandleCommand relies on it to choose which reports
  // raise the events.
  hooked_ = Handle && SubclassWindow(Handle, SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK TPictureImage::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                             UINT_PTR, DWORD_PTR data) {
  TPictureImage *self = reinterpret_cast<TPictureImage *>(data);
  // The static reports a click (STN_CLICKED) as the button goes down: a
  // dialog opened on it would take the release, and whatever the press
  // changed would stay. The click comes with the release instead. A
  // handler's error is reported; the static's own handling goes on.
  bool eaten = GuardCallback(false, [&] {
    switch (msg) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK:
      // pressed_ records which press it was, so the release raises OnDblClick after a
      // double-click's second press and OnClick otherwise. The capture brings the release here
      // even when it happens outside the static.
      self->pressed_ = msg == WM_LBUTTONDBLCLK ? kDouble : kSingle;
      SetCapture(hwnd);
      if (self->OnMouseDown) self->OnMouseDown();
      // Eating the press keeps it from the static, so the static sends no STN_CLICKED of its own.
      return true;
    case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
      if (self->OnMouseDown) self->OnMouseDown();
      break;
    case WM_LBUTTONUP: {
      int pressed = self->pressed_;
      self->pressed_ = kNone;
      if (GetCapture() == hwnd) ReleaseCapture();
      if (self->OnMouseUp) self->OnMouseUp();
      RECT r;
      GetClientRect(hwnd, &r);
      // The coordinates are signed 16-bit values, so a release left of or above the static becomes
      // negative (0xFFF6 gives -10) and fails PtInRect; only a release inside raises a click.
      POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (pressed != kNone && PtInRect(&r, p)) {
        auto &event = pressed == kDouble ? self->OnDblClick : self->OnClick;
        if (event) event();
      }
      return true;
    }
    case WM_RBUTTONUP: case WM_MBUTTONUP:
      if (self->OnMouseUp) self->OnMouseUp();
      break;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window cancels the press, so the next release raises no
      // click.
      self->pressed_ = kNone;
      break;
    case WM_NCDESTROY:
      // Removed before the window goes, so the destructor does not try to unhook it again.
      UnsubclassWindow(hwnd, SubclassProc, 1);
      self->hooked_ = false;
      break;
    default: break;
    }
    return false;
  });
  return eaten ? 0 : DefSubclass(hwnd, msg, wParam, lParam);
}

bool TPictureImage::HandleCommand(int code) {
  // Without the subclass the static's own reports are all there is.
  if (code == STN_CLICKED || code == STN_DBLCLK) {
    // With the subclass in place these reports are ignored, because the release already raises the
    // events.
    if (!hooked_) {
      auto &event = code == STN_DBLCLK ? OnDblClick : OnClick;
      if (event) event();
    }
    return true;
  }
  return false;
}

bool TPictureImage::HandleDrawItem(DRAWITEMSTRUCT *item) {
  // The face is painted first because an icon or bitmap draws in its own size and may not cover
  // the rectangle; an empty picture leaves only the face.
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
  Picture.Draw(item->hDC, item->rcItem);
  return true;
}
