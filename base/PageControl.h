#pragma once
// TPageControl: a tab control whose pages are child dialogs (TTabSheet). A
// page may have no tab: it is never shown, but its controls exist and work.
// A wizard's page control hides every tab instead (SetTabsHidden before the
// first page): its pages fill the control's place and code turns them.
#include "Controls.h"
#include "Form.h"

#include <memory>
#include <vector>

class TTabSheet : public TForm {
public:
  // The page's controls raise their events on eventForm.
  TTabSheet(int templateId, TForm &eventForm) : TForm(templateId, &eventForm) {
    SetEventTarget(&eventForm);
  }
};

class TPageControl : public TControl {
public:
  // Creates the page from its template inside the tab control's area. A page
  // added for later gets its tab at once and its window the first time it is
  // asked for (Page, SetActivePage): a form shows sooner with fewer windows.
  TTabSheet &AddPage(int templateId, const std::string &caption, bool tabVisible = true,
                     bool later = false);
  // No tabs at all: the control itself is hidden, and every page can be shown.
  void SetTabsHidden();
  bool TabsHidden() const { return tabsHidden_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet &Page(int index);
  int ActivePage() const { return active_; }
  void SetActivePage(int index);
  // The page of the next (or previous) tab, round the end; Ctrl+Tab.
  void SelectNextPage(bool forward);
  // The keyboard's focus to the shown page's first control that takes it (a
  // visible, enabled tab stop, first in the tab order), else to the default
  // button of the window that holds the pages: what a wizard does when it
  // turns a page, so that no key reaches a page that is hidden.
  void FocusPage();
  std::string PageCaption(int index) const { return pages_[static_cast<size_t>(index)].caption; }
  bool TabVisible(int index) const { return pages_[static_cast<size_t>(index)].tab >= 0; }
  // The page whose window is window or holds it; -1 for none (pages not made
  // yet hold nothing).
  int PageOf(HWND window) const;
  bool HandleNotify(NMHDR *hdr, LRESULT &result) override;

private:
  struct PageEntry {
    std::unique_ptr<TTabSheet> sheet;
    std::string caption;
    int tab;
  };
  RECT PageRect() const;
  // The page's window, made now if it was added for later.
  HWND PageWindow(int index);
  std::vector<PageEntry> pages_;
  int active_ = -1;
  int tabs_ = 0;
  bool tabsHidden_ = false;
};
