#pragma once
// TFolderView: the tree of everything under one folder, RootFolder. The root
// and its first level are listed when RootFolder is set; a deeper folder is
// listed the first time it opens. Pictures (index in Images): 0 a folder,
// 1 a folder with a program (used by no node), 2 a file the shell has no icon
// for, 3 and up the small shell icon of one listed file. Users tell folders
// from files by that index: below 2 is a folder.
//
// Within a folder, sub-folders come first, in the reverse of the order in
// which the file system lists them, then the files in listing order.
#include "Tree2View.h"

class TFolderView : public TTree2View {
public:
  TFolderView();
  // Hands the node pictures to the template's tree view.
  void Attach(TForm &form, int id, HWND dialog = nullptr);

  const std::string &RootFolder() const { return FRootFolder; }
  // Rebuilds the tree; a folder that does not exist leaves it empty and
  // RootFolder as it was.
  void SetRootFolder(const std::string &value);
  // Removes every node; Images holds just the three pictures again.
  void Clear();
  // The full path of a node (RootFolder itself for the root).
  std::string GetNodePath(TTree2Node node) const;
  TImageList &Images() { return FImageList; }

protected:
  // Lists a folder the first time it opens; a node always opens.
  bool CanExpand(TTree2Node node) override;

private:
  void LoadPictures();
  void ListFolder(TTree2Node node, const std::string &folder, bool probeFolders);
  void ProbeChildren(TTree2Node node, const std::string &folder);

  TImageList FImageList;
  std::string FRootFolder;
};
