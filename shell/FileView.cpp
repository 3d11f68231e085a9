#include "FileView.h"

#include "FolderUtils.h"
#include "Icon.h"
#include "WaitCursor.h"

TFileView::TFileView() : FLargeIcons(32, 32), FSmallIcons(16, 16) {}

void TFileView::Attach(TForm &form, int id, HWND dialog) {
  TControl::Attach(form, id, dialog);
  SetSmallImages(FSmallIcons);
  SetLargeImages(FLargeIcons);
}

void TFileView::Clear() {
  TListView::Clear();
  FSmallIcons.Clear();
  FLargeIcons.Clear();
}

void TFileView::SetDirectory(const std::string &value) {
  Clear();
  std::string folder = value;
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  FDirectory = folder;
  if (folder.empty()) return;
  if (!FolderExists(folder)) return;

  TWaitCursor wait;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*.*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  TIcon icon;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue; // "." and ".." too
    std::string path = folder + "\\" + fd.cFileName;
    int item = Add(fd.cFileName, -1);
    // The lists keep copies; each shell handle is freed at once.
    GetSmallFileIcon(path, icon);
    if (!icon.Empty()) FSmallIcons.AddIcon(icon.Handle());
    icon.SetHandle(nullptr);
    GetLargeFileIcon(path, icon);
    int large = icon.Empty() ? -1 : FLargeIcons.AddIcon(icon.Handle());
    icon.SetHandle(nullptr);
    SetItemImage(item, large);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

bool TFileView::HandleNotify(NMHDR *hdr, LRESULT &result) {
  // An item without an icon has index -1, which the view takes for "ask the
  // parent": the answer is that there is no picture.
  if (hdr->code == LVN_GETDISPINFOA || hdr->code == LVN_GETDISPINFOW) {
    NMLVDISPINFOA *info = reinterpret_cast<NMLVDISPINFOA *>(hdr);
    if (info->item.mask & LVIF_IMAGE) info->item.iImage = -1;
    result = 0;
    return true;
  }
  return TListView::HandleNotify(hdr, result);
}
