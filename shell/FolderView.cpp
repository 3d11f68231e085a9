#include "FolderView.h"

#include "FolderUtils.h"
#include "Icon.h"
#include "WaitCursor.h"

namespace {
constexpr int FolderImage = 0;
constexpr int NoIconImage = 2;
constexpr COLORREF MaskColor = RGB(255, 0, 255);

bool IsDots(const char *name) {
  return (name[0] == '.' && name[1] == '\0') || (name[0] == '.' && name[1] == '.' && name[2] == '\0');
}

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
  FImageList.Clear();
  LoadPictures();
}

std::string TFolderView::GetNodePath(TTree2Node node) const {
  if (node.Level() == 0) return FRootFolder;
  std::string path = node.Text();
  for (TTree2Node p = node.Parent(); p && p.Level() >= 1; p = p.Parent()) path = p.Text() + "\\" + path;
  return FRootFolder + "\\" + path;
}

// The expand button of a folder node, when the folder holds anything at all.
void TFolderView::ProbeChildren(TTree2Node node, const std::string &folder) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*.*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (!IsDots(fd.cFileName)) {
      node.SetHasChildren(true);
      break;
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

void TFolderView::ListFolder(TTree2Node node, const std::string &folder, bool probeFolders) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*.*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  TIcon icon;
  do {
    if (IsDots(fd.cFileName)) continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      TTree2Node child = Items.AddChildFirst(node, fd.cFileName);
      SetNodeImage(child, FolderImage);
      if (probeFolders) ProbeChildren(child, folder + "\\" + fd.cFileName);
    } else {
      TTree2Node child = Items.AddChild(node, fd.cFileName);
      GetSmallFileIcon(folder + "\\" + fd.cFileName, icon);
      int index = NoIconImage;
      if (!icon.Empty()) {
        int added = FImageList.AddIcon(icon.Handle());
        if (added >= 0) index = added;
      }
      SetNodeImage(child, index);
      // The list holds its own copy: the shell's handle goes now, not per file left over.
      icon.SetHandle(nullptr);
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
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
  if (!node.GetFirstChild()) {
    TWaitCursor wait;
    ListFolder(node, GetNodePath(node), true);
  }
  TTree2View::CanExpand(node);
  return true;
}
