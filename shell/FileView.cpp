/*
 * Lists the files of one folder in a list view with their shell icons. SetDirectory clears the
 * view, gets each file's small and large icon through the replaceable SmallIconOf and LargeIconOf,
 * copies them into the two image lists and keeps their indices in images_. It then adds the item
 * with I_IMAGECALLBACK. HandleNotify answers each picture request from images_. Attach must come
 * first, so that the view uses these image lists.
 */
#include "FileView.h"

#include "FolderUtils.h"
#include "Handles.h"
#include "Icon.h"
#include "WaitCursor.h"

TFileView::TFileView()
    : SmallIconOf(GetSmallFileIcon), LargeIconOf(GetLargeFileIcon), FLargeIcons(32, 32),
      FSmallIcons(16, 16) {}

void TFileView::Attach(TForm &form, int id, HWND dialog) {
  TControl::Attach(form, id, dialog);
  SetSmallImages(FSmallIcons);
  SetLargeImages(FLargeIcons);
}

void TFileView::Clear() {
  TListView::Clear();
  // images_ is cleared together with the items, so entry i always belongs to item i.
  images_.clear();
  FSmallIcons.Clear();
  FLargeIcons.Clear();
}

void TFileView::SetDirectory(const std::string &value) {
  Clear();
  std::string folder = value;
  // Only one trailing "\" is dropped.
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  // Directory is set before the existence check, so a missing folder is still reported as it was
  // written.
  FDirectory = folder;
  if (folder.empty()) return;
  if (!FolderExists(folder)) return;

  TWaitCursor wait;
  TIcon icon;
  for (TFindFile f(folder + "\\*.*"); f.Found(); f.Next()) {
    if (f.IsFolder()) continue; // "." and ".." too
    std::string path = folder + "\\" + f.Name();
    // The lists keep copies; each shell handle is freed at once.
    SmallIconOf(path, icon);
    // When the shell gives no icon, the index is -1.
    int small = icon.Empty() ? -1 : FSmallIcons.AddIcon(icon.Handle());
    icon.SetHandle(nullptr);
    LargeIconOf(path, icon);
    int large = icon.Empty() ? -1 : FLargeIcons.AddIcon(icon.Handle());
    icon.SetHandle(nullptr);
    // The entry is added in the same order as the item, so their indices match.
    images_.emplace_back(large, small);
    Add(f.Name(), I_IMAGECALLBACK);
  }
}

bool TFileView::HandleNotify(NMHDR *hdr, LRESULT &result) {
  // Every item asks for its picture: the large list's in the icon view, the
  // small list's in the others; -1 is no picture.
  if (hdr->code == LVN_GETDISPINFOA || hdr->code == LVN_GETDISPINFOW) {
    NMLVDISPINFOA *info = reinterpret_cast<NMLVDISPINFOA *>(hdr);
    if (info->item.mask & LVIF_IMAGE) {
      int i = info->item.iItem;
      bool iconView = (GetWindowLongA(Handle, GWL_STYLE) & LVS_TYPEMASK) == LVS_ICON;
      // An item outside images_ gets no picture.
      info->item.iImage = -1;
      if (i >= 0 && i < static_cast<int>(images_.size()))
        info->item.iImage = iconView ? images_[i].first : images_[i].second;
    }
    // The notification is answered here and never reaches the base class.
    result = 0;
    return true;
  }
  return TListView::HandleNotify(hdr, result);
}
