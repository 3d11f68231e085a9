// The folder tree in a real window over a folder fixture: what the root and
// its first level show, lazy listing, order, paths, refresh after a change,
// events once per expansion, and no icon handle left per file.
#include "DriveCtl.h"
#include "ShellControlsSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {
class FolderViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    app = std::make_unique<TApplication>(GetModuleHandleA(nullptr));
    // x.lnk, Accessories, notes.txt, Games, with something in Accessories and
    // a folder holding only a hidden file.
    MakeFolder(top);
    MakeFile(top + "\\x.lnk");
    MakeFolder(top + "\\Accessories");
    MakeFile(top + "\\notes.txt");
    MakeFolder(top + "\\Games");
    MakeFolder(top + "\\Accessories\\System Tools");
    MakeFile(top + "\\Accessories\\System Tools\\Disk.txt");
    MakeFile(top + "\\Accessories\\Calc.lnk");
    MakeFile(top + "\\Accessories\\Paint.lnk");
    MakeFolder(top + "\\Accessories\\Empty");
    MakeFolder(top + "\\Secret");
    MakeFile(top + "\\Secret\\hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    form = std::make_unique<TShellForm>();
    form->Create();
    form->Show();
    fv().OnExpanding = [this](TTree2Node n, bool &allow) {
      events.push_back("expanding " + n.Text());
      allow = !refuse;
    };
    fv().OnExpanded = [this](TTree2Node n) { events.push_back("expanded " + n.Text()); };
  }
  void TearDown() override {
    form.reset();
    app.reset();
    RemoveTree(top);
  }
  TFolderView &fv() { return form->fvTree; }
  TTree2Node Child(TTree2Node n, const std::string &text) {
    for (TTree2Node c = n.GetFirstChild(); c; c = c.GetNextSibling())
      if (c.Text() == text) return c;
    ADD_FAILURE() << "no child " << text << " under " << n.Text();
    return {};
  }
  static std::vector<std::string> Children(TTree2Node n) {
    std::vector<std::string> v;
    for (TTree2Node c = n.GetFirstChild(); c; c = c.GetNextSibling()) v.push_back(c.Text());
    return v;
  }
  // Sub-folders in the reverse of the listing order, then files in it.
  static std::vector<std::string> Expected(const std::string &folder) {
    TListing l = ListFolder(folder);
    std::vector<std::string> v(l.folders.rbegin(), l.folders.rend());
    v.insert(v.end(), l.files.begin(), l.files.end());
    return v;
  }
  std::vector<std::string> Take() {
    std::vector<std::string> e;
    e.swap(events);
    return e;
  }

  const std::string top = "C:\\qvtree";
  std::unique_ptr<TApplication> app;
  std::unique_ptr<TShellForm> form;
  std::vector<std::string> events;
  bool refuse = false;
};

using Events = std::vector<std::string>;

TEST_F(FolderViewTest, TheRootAndItsFirstLevelAreListedDeeperFoldersWaitTillOpened) {
  fv().SetRootFolder(top + "\\");
  EXPECT_EQ(top, fv().RootFolder());
  EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), GetCursor()); // the hourglass is gone again
  TTree2Node root = fv().Items.GetFirstNode();
  ASSERT_TRUE(root);
  EXPECT_EQ("qvtree", root.Text());
  EXPECT_TRUE(root.Expanded());
  EXPECT_TRUE(root.Selected());
  EXPECT_EQ(Events({"expanding qvtree", "expanded qvtree"}), Take());

  // Folders first, the last listed first; then files as listed. Wine lists
  // names sorted, which turns x.lnk, Accessories, notes.txt, Games into this:
  std::vector<std::string> expected = Expected(top);
  EXPECT_EQ(expected, Children(root));
  if (ListFolder(top).files == std::vector<std::string>({"notes.txt", "x.lnk"})) {
    EXPECT_EQ(std::vector<std::string>({"Secret", "Games", "Accessories", "notes.txt", "x.lnk"}),
              Children(root));
  }

  // Pictures: 0 for folders, a small shell icon of its own for every file.
  EXPECT_EQ(0, root.ImageIndex());
  int nextIcon = 3;
  for (TTree2Node c = root.GetFirstChild(); c; c = c.GetNextSibling()) {
    EXPECT_EQ(c.ImageIndex(), c.SelectedIndex());
    bool folder = FolderExists(fv().GetNodePath(c));
    EXPECT_EQ(folder ? 0 : nextIcon, c.ImageIndex()) << c.Text();
    if (!folder) ++nextIcon;
  }
  EXPECT_EQ(nextIcon, fv().Images().Count());

  // Buttons only on folders that hold something (hidden files count); nothing
  // below the first level is listed yet.
  TTree2Node acc = Child(root, "Accessories");
  EXPECT_TRUE(acc.HasChildren());
  EXPECT_EQ(0, acc.Count());
  EXPECT_FALSE(Child(root, "Games").HasChildren());
  EXPECT_TRUE(Child(root, "Secret").HasChildren());
  EXPECT_EQ(1 + static_cast<int>(expected.size()), fv().Items.Count());

  // Opening lists the folder once, probing its own sub-folders.
  acc.Expand(false);
  EXPECT_EQ(Events({"expanding Accessories", "expanded Accessories"}), Take());
  EXPECT_EQ(Expected(top + "\\Accessories"), Children(acc));
  EXPECT_TRUE(Child(acc, "System Tools").HasChildren());
  EXPECT_FALSE(Child(acc, "Empty").HasChildren());
  EXPECT_EQ(0, Child(acc, "System Tools").Count());
  acc.Collapse(false);
  acc.Expand(false);
  EXPECT_EQ(Expected(top + "\\Accessories"), Children(acc)); // not listed twice
}

TEST_F(FolderViewTest, NodePathsJoinTheRootFolderWithTheTextsBelowIt) {
  fv().SetRootFolder(top);
  TTree2Node root = fv().Items.GetFirstNode();
  EXPECT_EQ(top, fv().GetNodePath(root));
  TTree2Node acc = Child(root, "Accessories");
  EXPECT_EQ(top + "\\Accessories", fv().GetNodePath(acc));
  acc.Expand(false);
  TTree2Node tools = Child(acc, "System Tools");
  tools.Expand(false);
  EXPECT_EQ(top + "\\Accessories\\System Tools", fv().GetNodePath(tools));
  EXPECT_EQ(top + "\\Accessories\\System Tools\\Disk.txt", fv().GetNodePath(Child(tools, "Disk.txt")));

  // A drive's root: stored without its backslash, the root node has no text.
  fv().SetRootFolder("C:\\");
  EXPECT_EQ("C:", fv().RootFolder());
  root = fv().Items.GetFirstNode();
  EXPECT_EQ("", root.Text());
  EXPECT_EQ("C:\\qvtree", fv().GetNodePath(Child(root, "qvtree")));
  EXPECT_EQ(Expected("C:"), Children(root));
}

TEST_F(FolderViewTest, AMissingFolderEmptiesTheTreeAndKeepsTheRootFolder) {
  fv().SetRootFolder(top);
  int pictures = fv().Images().Count();
  ASSERT_GT(pictures, 3);
  fv().SetRootFolder(top + "\\nowhere");
  EXPECT_EQ(0, fv().Items.Count());
  EXPECT_EQ(top, fv().RootFolder());
  EXPECT_EQ(3, fv().Images().Count());
  fv().SetRootFolder(top);
  EXPECT_EQ(pictures, fv().Images().Count());
  fv().Clear();
  EXPECT_EQ(0, fv().Items.Count());
  EXPECT_EQ(3, fv().Images().Count());
}

TEST_F(FolderViewTest, ARefreshedFolderShowsWhatWasAddedAndRaisesItsEventsOnce) {
  fv().SetRootFolder(top);
  TTree2Node root = fv().Items.GetFirstNode();
  TTree2Node acc = Child(root, "Accessories");
  acc.Expand(false);
  ASSERT_TRUE(acc.Expanded());
  Take();

  // As the folders page does after adding a folder and a shortcut.
  MakeFolder(top + "\\Accessories\\New Folder");
  MakeFile(top + "\\Accessories\\New.lnk");
  for (int round = 0; round < 2; ++round) {
    acc.Collapse(false);
    acc.DeleteChildren();
    acc.SetHasChildren(true);
    acc.Expand(false);
    EXPECT_EQ(Events({"expanding Accessories", "expanded Accessories"}), Take()) << round;
    EXPECT_TRUE(acc.Expanded());
    EXPECT_EQ(Expected(top + "\\Accessories"), Children(acc)) << round;
  }
  std::vector<std::string> shown = Children(acc);
  EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), "New Folder"));
  EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), "New.lnk"));

  // The root refreshed the same way (a folder added at the top).
  MakeFolder(top + "\\Zeta");
  root.Collapse(false);
  root.DeleteChildren();
  root.SetHasChildren(true);
  root.Expand(false);
  EXPECT_EQ(Expected(top), Children(root));
}

TEST_F(FolderViewTest, ClicksKeysAndCodeOpenAFolderWithOneEventEach) {
  fv().SetRootFolder(top);
  TTree2Node root = fv().Items.GetFirstNode();
  TTree2Node acc = Child(root, "Accessories");
  Take();
  // By key: VK_ADD on the selected node, then the button, then code.
  acc.Select();
  fv().SetFocus();
  SendMessageA(fv().Handle, WM_KEYDOWN, VK_ADD, 1);
  EXPECT_EQ(Events({"expanding Accessories", "expanded Accessories"}), Take());
  EXPECT_EQ(Expected(top + "\\Accessories"), Children(acc));
  SendMessageA(fv().Handle, WM_KEYDOWN, VK_SUBTRACT, 1);
  EXPECT_FALSE(acc.Expanded());

  RECT r{};
  *reinterpret_cast<HTREEITEM *>(&r) = acc.ItemId();
  SendMessageA(fv().Handle, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  POINT button{-1, -1};
  for (int x = 0; x < r.left && button.x < 0; ++x) {
    TVHITTESTINFO hit{};
    hit.pt = {x, (r.top + r.bottom) / 2};
    SendMessageA(fv().Handle, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if ((hit.flags & TVHT_ONITEMBUTTON) && hit.hItem == acc.ItemId()) button = hit.pt;
  }
  ASSERT_GE(button.x, 0);
  SendMessageA(fv().Handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.x, button.y));
  SendMessageA(fv().Handle, WM_LBUTTONUP, 0, MAKELPARAM(button.x, button.y));
  EXPECT_EQ(Events({"expanding Accessories", "expanded Accessories"}), Take());
  EXPECT_TRUE(acc.Expanded());
  acc.Collapse(false);
  acc.Expand(false);
  EXPECT_EQ(Events({"expanding Accessories", "expanded Accessories"}), Take());
  EXPECT_TRUE(acc.Expanded());
}

TEST_F(FolderViewTest, AFolderOpensEvenWhenTheExpandingHandlerRefuses) {
  refuse = true;
  fv().SetRootFolder(top);
  TTree2Node root = fv().Items.GetFirstNode();
  EXPECT_TRUE(root.Expanded());
  TTree2Node acc = Child(root, "Accessories");
  acc.Expand(false);
  EXPECT_TRUE(acc.Expanded());
  EXPECT_FALSE(Children(acc).empty());
}

TEST_F(FolderViewTest, ListingLeavesNoIconHandleBehindPerFile) {
  MakeFolder(top + "\\Many");
  for (int i = 0; i < 60; ++i) MakeFile(top + "\\Many\\file" + std::to_string(i) + ".txt");
  fv().SetRootFolder(top + "\\Many"); // warms the shell's own caches
  int before = IconHandleHighWater();
  for (int round = 0; round < 3; ++round) fv().SetRootFolder(top + "\\Many");
  EXPECT_EQ(63, fv().Images().Count());
  EXPECT_LT(IconHandleHighWater() - before, 60) << "icon handles climb with every listing";
}
} // namespace

namespace {
// All three controls filled in one window; with QV_PAUSE=<ms> the window
// stays up that long for a screenshot.
TEST(ShellControlsWindow, ShowsDrivesFoldersAndFilesTogether) {
  TApplication app(GetModuleHandleA(nullptr));
  struct TForm3 : TShellForm {
    TDriveList lstHideDrives;
    void OnInit() override {
      TShellForm::OnInit();
      lstHideDrives.Attach(*this, IDC_DRIVES);
    }
  } form;
  form.Create();
  form.Show();
  form.fvTree.SetRootFolder(TestFolder());
  for (TTree2Node n = form.fvTree.Items.GetFirstNode().GetFirstChild(); n; n = n.GetNextSibling())
    if (n.Text() == "UserIcon") {
      n.Expand(false);
      n.GetFirstChild().Select();
    }
  form.lstviewIcons.SetDirectory(TestFolder() + "UserIcon");
  form.lstviewIcons.SetSelected(1);
  form.lstHideDrives.SetSelected(0, true);
  EXPECT_GT(form.fvTree.Items.Count(), 6);
  EXPECT_EQ(6, form.lstviewIcons.Count());
  EXPECT_EQ("c: []", form.lstHideDrives.Text(0));
  PumpFor(100);
  if (const char *pause = getenv("QV_PAUSE")) PumpFor(static_cast<DWORD>(atoi(pause)));
}
} // namespace
