#include "ListView.h"

namespace {
// A TImageList owns its list; without this style the view would free it
// with its window, and the owner would free it a second time.
void ShareImageLists(HWND view) {
  LONG style = GetWindowLongA(view, GWL_STYLE);
  if (!(style & LVS_SHAREIMAGELISTS)) SetWindowLongA(view, GWL_STYLE, style | LVS_SHAREIMAGELISTS);
}
} // namespace

void TListView::SetLargeImages(TImageList &images) {
  ShareImageLists(Handle);
  ListView_SetImageList(Handle, images.Handle(), LVSIL_NORMAL);
}

void TListView::SetSmallImages(TImageList &images) {
  ShareImageLists(Handle);
  ListView_SetImageList(Handle, images.Handle(), LVSIL_SMALL);
}

int TListView::Add(const std::string &caption, int imageIndex) {
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = Count();
  item.pszText = const_cast<char *>(caption.c_str());
  item.iImage = imageIndex;
  return static_cast<int>(SendMessageA(Handle, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

void TListView::BeginUpdate(int expectedCount) {
  SendMessageA(Handle, WM_SETREDRAW, FALSE, 0);
  ListView_SetItemCount(Handle, expectedCount);
  // Arranging after every insertion makes filling quadratic.
  SetWindowLongA(Handle, GWL_STYLE, GetWindowLongA(Handle, GWL_STYLE) & ~LVS_AUTOARRANGE);
  autoArrange_ = true;
}

void TListView::EndUpdate() {
  if (autoArrange_)
    SetWindowLongA(Handle, GWL_STYLE, GetWindowLongA(Handle, GWL_STYLE) | LVS_AUTOARRANGE);
  autoArrange_ = false;
  ListView_Arrange(Handle, LVA_DEFAULT);
  SendMessageA(Handle, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(Handle, nullptr, TRUE);
}

void TListView::Clear() { ListView_DeleteAllItems(Handle); }

int TListView::Count() const { return ListView_GetItemCount(Handle); }

std::string TListView::ItemCaption(int index) const {
  char buf[512] = "";
  LVITEMA item{};
  item.iSubItem = 0;
  item.pszText = buf;
  item.cchTextMax = sizeof buf;
  SendMessageA(Handle, LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  return buf;
}

int TListView::ItemImage(int index) const {
  LVITEMA item{};
  item.mask = LVIF_IMAGE;
  item.iItem = index;
  SendMessageA(Handle, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  return item.iImage;
}

void TListView::SetItemImage(int index, int imageIndex) {
  LVITEMA item{};
  item.mask = LVIF_IMAGE;
  item.iItem = index;
  item.iImage = imageIndex;
  SendMessageA(Handle, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

int TListView::Selected() const {
  return ListView_GetNextItem(Handle, -1, LVNI_SELECTED);
}

void TListView::SetSelected(int index) {
  if (index < 0) {
    ListView_SetItemState(Handle, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    return;
  }
  ListView_SetItemState(Handle, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(Handle, index, FALSE);
}

bool TListView::HandleNotify(NMHDR *hdr, LRESULT &result) {
  if (hdr->code != LVN_ITEMCHANGED) return false;
  const NMLISTVIEW *nm = reinterpret_cast<const NMLISTVIEW *>(hdr);
  if ((nm->uChanged & LVIF_STATE) && OnChange) OnChange();
  result = 0;
  return true;
}
