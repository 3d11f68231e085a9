#pragma once
// TListView: a list view of captions with images. Its change event comes for
// every change of an item's state, from a click or from code; handlers read
// the selection from the control.
#include "Controls.h"

#include <commctrl.h>

#include <string>
#include <vector>

class TImageList;

class TListView : public TControl {
public:
  std::function<void()> OnChange;
  // An item added with ImageLater gets its image from OnItemImage when the
  // view first needs it (to draw it, or for ItemImage): a long list shows
  // before every picture is known.
  static constexpr int ImageLater = -2;
  std::function<int(int index)> OnItemImage;
  // The view shows the lists and never frees them: they stay the caller's.
  void SetLargeImages(TImageList &images);
  void SetSmallImages(TImageList &images);
  int Add(const std::string &caption, int imageIndex);
  void Clear();
  // Around adding many items: no drawing or arranging until EndUpdate.
  void BeginUpdate(int expectedCount);
  void EndUpdate();
  int Count() const;
  std::string ItemCaption(int index) const;
  int ItemImage(int index) const;
  void SetItemImage(int index, int imageIndex);
  // The first selected item, or -1.
  int Selected() const;
  // Selects (and focuses) index; -1 clears the selection.
  void SetSelected(int index);
  bool HandleNotify(NMHDR *hdr, LRESULT &result) override;

  // Makes the view keep no items of its own and ask for the captions and
  // images of those it draws (LVS_OWNERDATA), where the common controls have
  // that: from version 4.71 on, which is the first to report its version
  // (Windows 95's own 4.00 lacks the style). The window is made anew in the
  // template's place, before any item is added. Everything above reads the
  // same either way: the view answers LVM_GETITEM from the items kept here,
  // and typing a caption's first letters finds it as before.
  bool UseVirtualItems();
  bool Virtual() const { return virtual_; }

private:
  struct TItem {
    std::string caption;
    int image;
  };
  bool Answer(NMLVDISPINFOA &info, bool wide);
  int LaterImage(int index) const { return OnItemImage ? OnItemImage(index) : -1; }
  int Find(const std::string &text, int start, UINT flags) const;
  bool autoArrange_ = false;
  bool virtual_ = false;
  bool updating_ = false;
  std::vector<TItem> items_; // a virtual view's items
};

// True when comctl32 reports version 4.71 or later.
bool CommonControlsHaveOwnerData();
