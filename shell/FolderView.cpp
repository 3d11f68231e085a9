/*
 * Shows one folder's contents as a tree that grows as the user opens it. SetRootFolder clears the
 * tree and lists the root folder. It then only checks each first-level sub-folder for contents, so
 * that folder gets an expand button. CanExpand lists a deeper folder the first time it opens.
 * ListFolder adds the nodes and appends each file's shell icon to the shared image list.
 * GetNodePath rebuilds a node's disk path from FRootFolder and the node texts.
 */
#include "FolderView.h"

#include "FolderUtils.h"
#include "Handles.h"
#include "Icon.h"
#include "WaitCursor.h"

namespace {
constexpr int FolderImage = 0;
constexpr int NoIconImage = 2;
constexpr COLORREF MaskColor = RGB(255, 0, 255);

// The text after the last backslash or colon.
std::string LastComponent(const std::string &path) {
  size_t p = path.find_last_of("\\:");
  return p == std::string::npos ? path : path.substr(p + 1);
}

void SetNodeImage(TTree2Node node, int index) {
  node.SetImageIndex(index);
  node.SetSelectedIndex(index);
}
} // namespace

TFolderView::TFolderView() : FImageList(16, 16) { LoadPictures(); }

void TFolderView::LoadPictures() { FImageList.AddBitmapResource("SmallImages", MaskColor); }

void TFolderView::Attach(TForm &form, int id, HWND dialog) {
  TTree2View::Attach(form, id, dialog);
  SetImages(FImageList);
}

void TFolderView::Clear() {
  Items.Clear();
  // Clearing the list drops every file icon, so the bitmap is reloaded to put the fixed pictures
  // back first; file icons then start right after them again.
  FImageList.Clear();
  LoadPictures();
}

std::string TFolderView::GetNodePath(TTree2Node node) const {
  if (node.Level() == 0) return FRootFolder;
  std::string path = node.Text();
  // The walk stops at level 1 because the root's text is only the last component of FRootFolder: a
  // node b under a, under root C:\Data, gives C:\Data\a\b.
  for (TTree2Node p = node.Parent(); p && p.Level() >= 1; p = p.Parent()) path = p.Text() + "\\" + path;
  return FRootFolder + "\\" + path;
}

// The expand button of a folder node, when the folder holds anything at all.
void TFolderView::ProbeChildren(TTree2Node node, const std::string &folder) {
  for (TFindFile f(folder + "\\*.*"); f.Found(); f.Next())
    if (!f.IsDots()) {
      node.SetHasChildren(true);
      break;
    }
}

void TFolderView::ListFolder(TTree2Node node, const std::string &folder, bool probeFolders) {
  TIcon icon;
  for (TFindFile f(folder + "\\*.*"); f.Found(); f.Next()) {
    if (f.IsDots()) continue;
    if (f.IsFolder()) {
      TTree2Node child = Items.AddChildFirst(node, f.Name());
      SetNodeImage(child, FolderImage);
      if (probeFolders) ProbeChildren(child, folder + "\\" + f.Name());
    } else {
      TTree2Node child = Items.AddChild(node, f.Name());
      GetSmallFileIcon(folder + "\\" + f.Name(), icon);
      int index = NoIconImage;
      if (!icon.Empty()) {
        int added = FImageList.AddIcon(icon.Handle());
        // A failed add, with a negative index, falls back to the no-icon picture.
        if (added >= 0) index = added;
      }
      SetNodeImage(child, index);
      // The list holds its own copy: the shell's handle goes now, not per file left over.
      icon.SetHandle(nullptr);
    }
  }
}

void TFolderView::SetRootFolder(const std::string &value) {
  Clear();
  if (!FolderExists(value)) return;
  {
    TWaitCursor wait;
    std::string folder = value;
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    FRootFolder = folder;
    TTree2Node root = Items.Add(LastComponent(folder));
    SetNodeImage(root, FolderImage);
    ListFolder(root, folder, false);
    // The nodes after the root are its first level.
    for (TTree2Node node = root.GetFirstChild(); node; node = node.GetNextSibling())
      if (node.ImageIndex() < NoIconImage) ProbeChildren(node, GetNodePath(node));
  }
  TTree2Node root = Items.GetFirstNode();
  root.Expand(false);
  root.Select();
}

bool TFolderView::CanExpand(TTree2Node node) {
  // A node that already has children is never listed again, but an empty folder is listed anew,
  // finding nothing, each time it opens.
  if (!node.GetFirstChild()) {
    TWaitCursor wait;
    ListFolder(node, GetNodePath(node), true);
  }
  TTree2View::CanExpand(node);
  return true;
}
