/*
 * Support for the folder-tree and file-list tests. A static object registers the common control
 * classes when the program loads, before any test form exists. The remaining routines build folder
 * and file fixtures and read results back: a folder's entries split into folders and files, the
 * highest icon handle slot in use as a probe for leaked icons, and an image-list entry's pixels.
 */
#include "ShellControlsSupport.h"

#include "Handles.h"

#include <commctrl.h>

namespace {
// As the programs do at start: the common controls' window classes.
struct TCommonControls {
  // Runs during static initialisation, before main.
  TCommonControls() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
  }
} commonControls;
} // namespace

TListing ListFolder(const std::string &folder) {
  TListing l;
  // "." and ".." are skipped, and each entry goes to folders or files in the order the search
  // returns it.
  for (TFindFile f(folder + "\\*.*"); f.Found(); f.Next())
    if (!f.IsDots()) (f.IsFolder() ? l.folders : l.files).push_back(f.Name());
  return l;
}

void MakeFolder(const std::string &path) { CreateDirectoryA(path.c_str(), nullptr); }

void MakeFile(const std::string &path, DWORD attributes) {
  // Each file holds its own path, so no two files have the same contents; the attributes are set
  // after writing, because a read-only file could not be written.
  WriteFileBytes(path, "data of " + path);
  SetFileAttributesA(path.c_str(), attributes);
}

int IconHandleHighWater() {
  HICON source = LoadIconA(nullptr, IDI_APPLICATION);
  HICON icons[8];
  int high = 0;
  // Eight copies are made and the highest low word of their handles is kept; all of them are
  // destroyed again, so the probe leaves no icon behind.
  for (HICON &i : icons) {
    i = CopyIcon(source);
    int slot = LOWORD(reinterpret_cast<UINT_PTR>(i));
    if (slot > high) high = slot;
  }
  for (HICON i : icons) DestroyIcon(i);
  return high;
}

// Returns width × height colours, top row first; the list is drawn over white on a bitmap
// compatible with the screen.
std::vector<COLORREF> ImagePixels(HIMAGELIST list, int index) {
  int w = 0, h = 0;
  ImageList_GetIconSize(list, &w, &h);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT r = {0, 0, w, h};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ImageList_Draw(list, index, dc, 0, 0, ILD_NORMAL);
  std::vector<COLORREF> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return px;
}
