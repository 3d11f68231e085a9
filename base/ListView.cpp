/*
 * Wraps a list view control that works in one of two modes. In an ordinary view the control stores
 * the items. In a virtual view items_ holds each caption and image, and the control asks for them.
 * UseVirtualItems switches an empty view by making the window again with LVS_OWNERDATA when
 * comctl32 is 4.71 or later. In a virtual view HandleNotify answers display requests through
 * Answer and type-ahead through Find. Images added as ImageLater come from LaterImage on first
 * request. BeginUpdate and EndUpdate bracket a bulk fill.
 */
#include "ListView.h"

#include "LaterCalls.h"

namespace {
// DLLVERSIONINFO, as comctl32's DllGetVersion fills it.
struct TDllVersion {
  // Only cbSize is set before the call; DllGetVersion fills the rest.
  DWORD cbSize, major, minor, build, platform;
};

std::string Narrow(const wchar_t *text) {
  // Measures first; with length -1 the count includes the terminator.
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return "";
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &s[0], n, nullptr, nullptr);
  // Drops the terminator counted in n.
  s.resize(static_cast<size_t>(n - 1));
  return s;
}

// A TImageList owns its list; without this style the view would free it
// with its window, and the owner would free it a second time.
void ShareImageLists(HWND view) {
  LONG style = GetWindowLongA(view, GWL_STYLE);
  // The style is written only when it is missing.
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

bool CommonControlsHaveOwnerData() {
  using TGetVersion = HRESULT(CALLBACK *)(TDllVersion *);
  auto getVersion = LaterCallAs<TGetVersion>("comctl32.dll", "DllGetVersion");
  if (!getVersion) return false;
  TDllVersion v{};
  v.cbSize = sizeof v;
  if (FAILED(getVersion(&v))) return false;
  // Example: 5.0 and 4.71 pass, while 4.70 and 4.0 fail.
  return v.major > 4 || (v.major == 4 && v.minor >= 71);
}

bool TListView::UseVirtualItems() {
  if (virtual_) return true;
  // The style counts only when the window is made; the template's list is
  // made again with it, in the same place of the tab order.
  if (!Handle || Count() > 0 || !CommonControlsHaveOwnerData()) return false;
  HWND old = Handle;
  HWND parent = GetParent(old);
  RECT r;
  GetWindowRect(old, &r);
  // The screen rectangle is mapped into the parent's client coordinates, where a child's position
  // is given.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
  HWND view = CreateWindowExA(
      static_cast<DWORD>(GetWindowLongA(old, GWL_EXSTYLE)), WC_LISTVIEWA, "",
      static_cast<DWORD>(GetWindowLongA(old, GWL_STYLE)) | LVS_OWNERDATA, r.left, r.top,
      r.right - r.left, r.bottom - r.top, parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(GetDlgCtrlID(old))),
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(old, GWLP_HINSTANCE)), nullptr);
  if (!view) return false; // the ordinary list stays, and works
  // The copied style includes LVS_SHAREIMAGELISTS when SetLargeImages or SetSmallImages set it, so
  // destroying the old window leaves the carried-over lists alive.
  SendMessageA(view, WM_SETFONT, SendMessageA(old, WM_GETFONT, 0, 0), FALSE);
  for (int which : {LVSIL_NORMAL, LVSIL_SMALL})
    if (HIMAGELIST list = ListView_GetImageList(old, which)) ListView_SetImageList(view, list, which);
  // Placed just after the old window in z order before that one is destroyed.
  SetWindowPos(view, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  DestroyWindow(old);
  // From here Handle names the new window; a handle taken earlier names a destroyed one.
  Handle = view;
  virtual_ = true;
  return true;
}

int TListView::Add(const std::string &caption, int imageIndex) {
  if (virtual_) {
    items_.push_back({caption, imageIndex});
    if (!updating_)
      ListView_SetItemCountEx(Handle, static_cast<int>(items_.size()), LVSICF_NOSCROLL);
    return static_cast<int>(items_.size()) - 1;
  }
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = Count();
  item.pszText = const_cast<char *>(caption.c_str());
  // With I_IMAGECALLBACK the control asks for the image through LVN_GETDISPINFO when it needs it.
  item.iImage = imageIndex == ImageLater ? I_IMAGECALLBACK : imageIndex;
  return static_cast<int>(SendMessageA(Handle, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

void TListView::BeginUpdate(int expectedCount) {
  // Redraw stays off until EndUpdate turns it back on.
  SendMessageA(Handle, WM_SETREDRAW, FALSE, 0);
  // A virtual view's count is its items': it is set once they are all there.
  if (virtual_)
    items_.reserve(static_cast<size_t>(expectedCount));
  else
    ListView_SetItemCount(Handle, expectedCount);
  updating_ = true;
  // Arranging after every insertion makes filling quadratic.
  SetWindowLongA(Handle, GWL_STYLE, GetWindowLongA(Handle, GWL_STYLE) & ~LVS_AUTOARRANGE);
  autoArrange_ = true;
}

void TListView::EndUpdate() {
  if (autoArrange_)
    SetWindowLongA(Handle, GWL_STYLE, GetWindowLongA(Handle, GWL_STYLE) | LVS_AUTOARRANGE);
  autoArrange_ = false;
  // During an update a virtual view's count is set here, once, from items_.
  if (virtual_ && updating_)
    ListView_SetItemCountEx(Handle, static_cast<int>(items_.size()), LVSICF_NOSCROLL);
  updating_ = false;
  // One arrange after the fill replaces the arranging skipped during it.
  ListView_Arrange(Handle, LVA_DEFAULT);
  SendMessageA(Handle, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(Handle, nullptr, TRUE);
}

void TListView::Clear() {
  ListView_DeleteAllItems(Handle);
  // A virtual view's items live here, so they are emptied too.
  items_.clear();
}

int TListView::Count() const { return ListView_GetItemCount(Handle); }

std::string TListView::ItemCaption(int index) const {
  // A caption longer than 511 characters comes back cut short.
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
  if (virtual_) {
    // An index outside items_ is ignored.
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    items_[static_cast<size_t>(index)].image = imageIndex;
    // The control holds no image of a virtual item, so redrawing makes it ask again.
    ListView_RedrawItems(Handle, index, index);
    return;
  }
  LVITEMA item{};
  item.mask = LVIF_IMAGE;
  item.iItem = index;
  item.iImage = imageIndex;
  SendMessageA(Handle, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

int TListView::Selected() const {
  // The search starts after -1, that is from the first item; the result is -1 when nothing is
  // selected.
  return ListView_GetNextItem(Handle, -1, LVNI_SELECTED);
}

void TListView::SetSelected(int index) {
  if (index < 0) {
    // Index -1 applies the state to every item, here clearing selection and focus from all.
    ListView_SetItemState(Handle, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    return;
  }
  ListView_SetItemState(Handle, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(Handle, index, FALSE);
}

bool TListView::Answer(NMLVDISPINFOA &info, bool wide) {
  int i = info.item.iItem;
  if (i < 0 || i >= static_cast<int>(items_.size())) return false;
  TItem &item = items_[static_cast<size_t>(i)];
  if (info.item.mask & LVIF_IMAGE) {
    // The image is computed on first request and stored in the item.
    if (item.image == ImageLater) item.image = LaterImage(i);
    info.item.iImage = item.image;
  }
  if ((info.item.mask & LVIF_TEXT) && info.item.pszText && info.item.cchTextMax > 0) {
    // For LVN_GETDISPINFOW, pszText points to wchar_t and cchTextMax counts wide characters.
    if (wide) {
      // The same layout with a wide text.
      auto *text = reinterpret_cast<wchar_t *>(info.item.pszText);
      int n = MultiByteToWideChar(CP_ACP, 0, item.caption.c_str(), -1, text, info.item.cchTextMax);
      if (n == 0) text[info.item.cchTextMax - 1] = 0; // cut short, as the view's own copy is
    } else {
      // lstrcpynA copies at most cchTextMax - 1 characters and always terminates.
      lstrcpynA(info.item.pszText, item.caption.c_str(), info.item.cchTextMax);
    }
  }
  return true;
}

int TListView::Find(const std::string &text, int start, UINT flags) const {
  int n = static_cast<int>(items_.size());
  if (n == 0) return -1;
  // A start out of range searches from the first item.
  if (start < 0 || start >= n) start = 0;
  bool partial = (flags & LVFI_PARTIAL) != 0;
  // Example: with n = 5 and start = 3, LVFI_WRAP checks 3, 4, 0, 1, 2; without it only 3 and 4 are
  // checked.
  int stop = (flags & LVFI_WRAP) ? start + n : n;
  for (int k = start; k < stop; ++k) {
    const std::string &caption = items_[static_cast<size_t>(k % n)].caption;
    // A partial search compares only the first text.size() characters; an exact search also needs
    // equal lengths.
    if (caption.size() < text.size() || (!partial && caption.size() != text.size())) continue;
    if (CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, caption.c_str(),
                       static_cast<int>(text.size()), text.c_str(),
                       static_cast<int>(text.size())) == CSTR_EQUAL)
      return k % n;
  }
  return -1;
}

bool TListView::HandleNotify(NMHDR *hdr, LRESULT &result) {
  if (virtual_) {
    switch (hdr->code) {
    case LVN_GETDISPINFOA:
    case LVN_GETDISPINFOW:
      Answer(*reinterpret_cast<NMLVDISPINFOA *>(hdr), hdr->code == LVN_GETDISPINFOW);
      result = 0;
      return true;
    case LVN_ODFINDITEMA:
    case LVN_ODFINDITEMW: {
      // Typing in the list: the view leaves the search to the items' owner.
      // Wine sends the wide form even to an ANSI window.
      const NMLVFINDITEMA *find = reinterpret_cast<const NMLVFINDITEMA *>(hdr);
      // -1 tells the view that nothing matched.
      result = -1;
      if ((find->lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) && find->lvfi.psz) {
        std::string text = hdr->code == LVN_ODFINDITEMW
                               ? Narrow(reinterpret_cast<const wchar_t *>(find->lvfi.psz))
                               : std::string(find->lvfi.psz);
        result = Find(text, find->iStart, find->lvfi.flags);
      }
      return true;
    }
    case LVN_ODSTATECHANGED:
      // A range of items changed at once; an ordinary view says so item by item.
      if (OnChange) OnChange();
      result = 0;
      return true;
    }
  }
  if (hdr->code == LVN_GETDISPINFOA || hdr->code == LVN_GETDISPINFOW) {
    // An ordinary view asks only for the images of items added with ImageLater.
    auto *info = reinterpret_cast<NMLVDISPINFOA *>(hdr);
    // For other requests, or when no OnItemImage is set, the view's default handling stays.
    if (!(info->item.mask & LVIF_IMAGE) || !OnItemImage) return false;
    info->item.iImage = LaterImage(info->item.iItem);
    result = 0;
    return true;
  }
  if (hdr->code != LVN_ITEMCHANGED) return false;
  const NMLISTVIEW *nm = reinterpret_cast<const NMLISTVIEW *>(hdr);
  // Only state changes, such as selection or focus, raise OnChange.
  if ((nm->uChanged & LVIF_STATE) && OnChange) OnChange();
  result = 0;
  return true;
}
