#pragma once
// TListView: a list view of captions with images. Its change event comes for
// every change of an item's state, from a click or from code; handlers read
// the selection from the control.
#include "Controls.h"

#include <commctrl.h>

class TImageList;

class TListView : public TControl {
public:
  std::function<void()> OnChange;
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

private:
  bool autoArrange_ = false;
};
