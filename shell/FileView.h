#pragma once
// TFileView: a list view of every file of one folder, Directory, each with its
// name and its large and small shell icons, in the order in which the file
// system lists them. Sub-folders are left out; hidden and system files show.
#include "ListView.h"

class TFileView : public TListView {
public:
  TFileView();
  // Hands the two icon lists to the template's list view.
  void Attach(TForm &form, int id, HWND dialog = nullptr);

  const std::string &Directory() const { return FDirectory; }
  // Refills the view; one trailing "\" is dropped. A missing folder leaves
  // the view empty and Directory as written.
  void SetDirectory(const std::string &value);
  // Removes every item and empties both icon lists.
  void Clear();
  TImageList &LargeIcons() { return FLargeIcons; }
  TImageList &SmallIcons() { return FSmallIcons; }
  bool HandleNotify(NMHDR *hdr, LRESULT &result) override;

private:
  TImageList FLargeIcons;
  TImageList FSmallIcons;
  std::string FDirectory;
};
