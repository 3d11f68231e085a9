/*
 * Keeps each page as a sheet in pages_ with its tab index, or -1 for none, and makes a sheet's
 * window on first need through PageWindow. Sheets are children of the tab control's parent, not of
 * the tab control, and are placed over the tab control's display area. AddPage inserts the tab and
 * moves every made sheet to the new area. SetActivePage hides all other made sheets and raises the
 * chosen one. The tab control's selection change and SelectNextPage both find a page by scanning
 * pages_ for its tab index.
 */
#include "PageControl.h"

#include <commctrl.h>

// The display area in the parent's coordinates, because the sheets are the parent's children. It
// is the client rectangle, shrunk by TabCtrl_AdjustRect to leave out the tabs unless they are
// hidden, with both of the RECT's corners mapped as two POINTs.
RECT TPageControl::PageRect() const {
  RECT r;
  GetClientRect(Handle, &r);
  if (!tabsHidden_) TabCtrl_AdjustRect(Handle, FALSE, &r);
  MapWindowPoints(Handle, GetParent(Handle), reinterpret_cast<POINT *>(&r), 2);
  return r;
}

void TPageControl::SetTabsHidden() {
  tabsHidden_ = true;
  ShowWindow(Handle, SW_HIDE);
}

TTabSheet &TPageControl::AddPage(int templateId, const std::string &caption, bool tabVisible,
                                 bool later) {
  // A page control with hidden tabs never gets a tab, whatever the caller asked for.
  if (tabsHidden_) tabVisible = false;
  PageEntry p{std::make_unique<TTabSheet>(templateId, *form_), caption, -1};
  if (tabVisible) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char *>(caption.c_str());
    // The tab is inserted at position tabs_, the end, so tab order follows the order in which
    // visible pages were added; the index returned is kept in p.tab.
    p.tab = static_cast<int>(SendMessageA(Handle, TCM_INSERTITEMA, static_cast<WPARAM>(tabs_),
                                          reinterpret_cast<LPARAM>(&item)));
    ++tabs_;
  }
  pages_.push_back(std::move(p));
  // A new tab may open a new row of tabs, which moves every page down.
  RECT r = PageRect();
  // A page added for later has no window yet; PageWindow places it when it makes it.
  for (PageEntry &e : pages_)
    if (e.sheet->Handle)
      SetWindowPos(e.sheet->Handle, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  if (!later) PageWindow(PageCount() - 1);
  // Only the first page that can be shown becomes active. A tabless page added first does not
  // count, so active_ stays -1 until a tabbed page, or any page of a tabless control, arrives.
  if (active_ < 0 && (tabVisible || tabsHidden_)) SetActivePage(PageCount() - 1);
  return *pages_.back().sheet;
}

TTabSheet &TPageControl::Page(int index) {
  PageWindow(index);
  return *pages_[static_cast<size_t>(index)].sheet;
}

HWND TPageControl::PageWindow(int index) {
  TTabSheet &sheet = *pages_[static_cast<size_t>(index)].sheet;
  if (!sheet.Handle) {
    sheet.Create(GetParent(Handle));
    // Made hidden so that only SetActivePage shows a page.
    ShowWindow(sheet.Handle, SW_HIDE);
    RECT r = PageRect();
    SetWindowPos(sheet.Handle, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return sheet.Handle;
}

void TPageControl::SetActivePage(int index) {
  if (index < 0 || index >= PageCount()) return;
  // A page without a tab is never shown, unless the control hides all tabs.
  if (!tabsHidden_ && pages_[static_cast<size_t>(index)].tab < 0) return;
  HWND page = PageWindow(index);
  // Only sheets whose window exists are hidden; a page added for later has nothing to hide.
  for (int i = 0; i < PageCount(); ++i) {
    HWND other = pages_[static_cast<size_t>(i)].sheet->Handle;
    if (i != index && other) ShowWindow(other, SW_HIDE);
  }
  active_ = index;
  if (!tabsHidden_) TabCtrl_SetCurSel(Handle, pages_[static_cast<size_t>(index)].tab);
  // Shows the page and raises it above its siblings, the tab control included, without moving or
  // sizing it.
  SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void TPageControl::SelectNextPage(bool forward) {
  if (tabs_ == 0) return;
  int tab = TabCtrl_GetCurSel(Handle);
  // Adding tabs_ - 1 instead of subtracting 1 keeps the sum from going negative. For example, with
  // 3 tabs and tab 2 current, forward gives (2+1)%3 = 0 and backward gives (2+2)%3 = 1. No current
  // tab counts as tab 0.
  int next = ((tab < 0 ? 0 : tab) + (forward ? 1 : tabs_ - 1)) % tabs_;
  HWND old = active_ >= 0 ? pages_[static_cast<size_t>(active_)].sheet->Handle : nullptr;
  // Keys must not go on into a page that is hidden now.
  bool focusInOld = old && IsChild(old, GetFocus());
  for (int i = 0; i < PageCount(); ++i)
    if (pages_[static_cast<size_t>(i)].tab == next) SetActivePage(i);
  // Checked after the switch, so focus moves only when the old page is now hidden; a switch that
  // stays on the same page leaves focus where it is.
  if (focusInOld && !IsWindowVisible(old)) ::SetFocus(Handle);
}

void TPageControl::FocusPage() {
  if (active_ < 0) return;
  HWND page = pages_[static_cast<size_t>(active_)].sheet->Handle;
  HWND owner = GetParent(Handle);
  HWND target = nullptr;
  // Walks only the page's direct children, in window order, and stops at the first visible,
  // enabled tab stop.
  for (HWND c = page ? GetWindow(page, GW_CHILD) : nullptr; c && !target; c = GetWindow(c, GW_HWNDNEXT))
    if ((GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(c) && IsWindowEnabled(c))
      target = c;
  if (!target) {
    LRESULT def = SendMessageA(owner, DM_GETDEFID, 0, 0);
    // The high word is DC_HASDEFID only when the dialog has a default button; the low word is then
    // that button's ID.
    HWND button = HIWORD(def) == DC_HASDEFID ? GetDlgItem(owner, LOWORD(def)) : nullptr;
    if (button && IsWindowEnabled(button)) target = button;
  }
  // Through the dialog, which moves the default button's frame with it and
  // selects an edit's text as Tab does.
  if (target) SendMessageA(owner, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
}

bool TPageControl::HandleNotify(NMHDR *hdr, LRESULT &result) {
  if (hdr->code != TCN_SELCHANGE) return false;
  // The tab control has already changed its selection; the page holding that tab index is shown to
  // match.
  int tab = TabCtrl_GetCurSel(Handle);
  for (int i = 0; i < PageCount(); ++i)
    if (pages_[static_cast<size_t>(i)].tab == tab) SetActivePage(i);
  result = 0;
  return true;
}

int TPageControl::PageOf(HWND window) const {
  if (!window) return -1;
  for (size_t i = 0; i < pages_.size(); ++i) {
    HWND page = pages_[i].sheet ? pages_[i].sheet->Handle : nullptr;
    // IsChild finds controls at any depth inside the page, not only its direct children.
    if (page && (page == window || IsChild(page, window))) return static_cast<int>(i);
  }
  return -1;
}
