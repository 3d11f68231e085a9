#pragma once
// TFileView: a list view of every file of one folder, Directory, each with its
// name and its large and small shell icons, in the order in which the file
// system lists them. Sub-folders are left out; hidden and system files show.
#include "ListView.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TIcon;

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

  // Where the icons come from (the shell's); a test may put a shell here that
  // lacks some of them.
  std::function<void(const std::string &file, TIcon &icon)> SmallIconOf, LargeIconOf;

private:
  TImageList FLargeIcons;
  TImageList FSmallIcons;
  std::string FDirectory;
  // Each item's index in the large and in the small list (-1: none). The two
  // fall out of step when the shell gives a file only one of its icons, so
  // the view asks for an item's picture and is answered from the list of the
  // view it shows.
  std::vector<std::pair<int, int>> images_;
};
