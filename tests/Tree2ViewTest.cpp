// The tree view wrapper in a real window: node lists, and the expansion
// events once per expansion whether it comes from a click, a key or code,
// also for a node that was open before and was emptied and refilled.
#include "Application.h"
#include "Form.h"
#include "ShellControlsTest.h"
#include "TestSupport.h"
#include "Tree2View.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
class TTreeForm : public TForm {
public:
  TTreeForm() : TForm(IDD_SHELLCONTROLS) {}
  // The wrapper under test; OnInit binds it to the dialog's IDC_TREE control.
  TTree2View tree;
  // Each handler appends "<event> <node text>" here; Take drains it.
  std::vector<std::string> events;
  // When set, every expansion is refused, after the handler has already filled an empty node.
  bool refuse = false;
  // Children that the expanding handler adds to an empty node.
  std::vector<std::string> fill = {"one", "two"};

protected:
  void OnInit() override {
    tree.Attach(*this, IDC_TREE);
    // The handler adds fill's texts only to a node with no children, before it looks at refuse. So
    // a refused node still gets its children, and a refilled node gets whatever fill holds at that
    // moment.
    tree.OnExpanding = [this](TTree2Node n, bool &allow) {
      events.push_back("expanding " + n.Text());
      if (!n.GetFirstChild())
        for (const std::string &t : fill) tree.Items.AddChild(n, t);
      if (refuse) allow = false;
    };
    tree.OnExpanded = [this](TTree2Node n) { events.push_back("expanded " + n.Text()); };
    tree.OnCollapsing = [this](TTree2Node n, bool &) { events.push_back("collapsing " + n.Text()); };
    tree.OnCollapsed = [this](TTree2Node n) { events.push_back("collapsed " + n.Text()); };
  }
};

using Events = std::vector<std::string>;

class Tree2ViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The application is made before the form; TearDown destroys them in the reverse order.
    app = std::make_unique<TApplication>(GetModuleHandleA(nullptr));
    form = std::make_unique<TTreeForm>();
    form->Create();
    form->Show();
    // Pumping lets the shown window handle its first messages before a test touches the tree.
    PumpFor(50);
  }
  void TearDown() override {
    form.reset();
    app.reset();
  }
  TTree2View &Tree() { return form->tree; }
  // The events since the last call.
  Events Take() {
    // Pumping first lets events the control sends late reach the handlers; swap leaves the list
    // empty for the next call.
    PumpFor(30);
    Events e;
    e.swap(form->events);
    return e;
  }
  // Where the expand button of a node lies, found by the control's hit test.
  POINT ButtonOf(TTree2Node n) {
    RECT r{};
    *reinterpret_cast<HTREEITEM *>(&r) = n.ItemId();
    SendMessageA(Tree().Handle, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    int y = (r.top + r.bottom) / 2;
    // Each pixel column left of the label is tried on the row's middle line. The first one the hit
    // test reports as this item's button is returned.
    for (int x = 0; x < r.left; ++x) {
      TVHITTESTINFO hit{};
      hit.pt = {x, y};
      SendMessageA(Tree().Handle, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if ((hit.flags & TVHT_ONITEMBUTTON) && hit.hItem == n.ItemId()) return hit.pt;
    }
    ADD_FAILURE() << "no button for " << n.Text();
    // After the recorded failure the click goes to (0, 0), so the test goes on and shows the later
    // mismatches.
    return {0, 0};
  }
  void ClickButton(TTree2Node n) {
    POINT p = ButtonOf(n);
    SendMessageA(Tree().Handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(Tree().Handle, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    Sleep(GetDoubleClickTime() + 20); // the next click is no double click
  }
  // Keys act on the selected item of the focused control, so the node is selected and the tree
  // focused first. lParam 1 is a repeat count of one; 0xC0000001 marks the release.
  void Key(TTree2Node n, WORD vk) {
    n.Select();
    Tree().SetFocus();
    SendMessageA(Tree().Handle, WM_KEYDOWN, vk, 1);
    SendMessageA(Tree().Handle, WM_KEYUP, vk, 0xC0000001);
  }
  // The refresh the forms do after a folder changed.
  void Refresh(TTree2Node n) {
    // Collapsing before the children are deleted gives collapse events; SetHasChildren restores
    // the button so the expansion from code reaches the handler, which refills the node from fill.
    n.Collapse(false);
    n.DeleteChildren();
    n.SetHasChildren(true);
    n.Expand(false);
  }
  static std::vector<std::string> Children(TTree2Node n) {
    std::vector<std::string> v;
    // Only direct children are listed, in sibling order.
    for (TTree2Node c = n.GetFirstChild(); c; c = c.GetNextSibling()) v.push_back(c.Text());
    return v;
  }

  std::unique_ptr<TApplication> app;
  std::unique_ptr<TTreeForm> form;
};

TEST_F(Tree2ViewTest, NodeListsKeepTheirPlacesLevelsAndDepthFirstPositions) {
  TTree2Nodes &items = Tree().Items;
  TTree2Node root = items.Add("root");
  TTree2Node b = items.AddChild(root, "b");
  // AddChildFirst puts "a" before the earlier "b"; Item(i) then walks the nodes depth first, so
  // "b1" comes between "b" and "c".
  TTree2Node a = items.AddChildFirst(root, "a");
  TTree2Node b1 = items.AddChild(b, "b1");
  items.AddChild(root, "c");
  TTree2Node other = items.Add("other");
  EXPECT_EQ(6, items.Count());
  std::vector<std::string> order;
  for (int i = 0; i < items.Count(); ++i) order.push_back(items.Item(i).Text());
  EXPECT_EQ(std::vector<std::string>({"root", "a", "b", "b1", "c", "other"}), order);
  // An index past the last node gives an empty node, which tests false.
  EXPECT_FALSE(items.Item(6));
  EXPECT_EQ(0, root.Level());
  EXPECT_EQ(1, a.Level());
  EXPECT_EQ(2, b1.Level());
  EXPECT_EQ(b, b1.Parent());
  EXPECT_FALSE(root.Parent());
  // Count takes direct children only: a, b and c, not b1.
  EXPECT_EQ(3, root.Count());
  EXPECT_TRUE(root.HasChildren());
  EXPECT_FALSE(other.HasChildren());
  other.SetHasChildren(true);
  EXPECT_TRUE(other.HasChildren());

  a.SetImageIndex(2);
  a.SetSelectedIndex(3);
  EXPECT_EQ(2, a.ImageIndex());
  EXPECT_EQ(3, a.SelectedIndex());
  b.Select();
  EXPECT_TRUE(b.Selected());
  EXPECT_EQ(b, Tree().Selected());

  b.DeleteChildren();
  EXPECT_EQ(0, b.Count());
  // Deleting the children also clears the has-children mark.
  EXPECT_FALSE(b.HasChildren());
  items.Clear();
  EXPECT_EQ(0, items.Count());
}

TEST_F(Tree2ViewTest, EveryExpansionRaisesItsEventsOnceByClickKeyAndCode) {
  TTree2Node root = Tree().Items.Add("root");
  TTree2Node node = Tree().Items.AddChild(root, "node");
  node.SetHasChildren(true);
  // root already holds "node", so the handler adds nothing to it.
  root.Expand(false);
  EXPECT_EQ(Events({"expanding root", "expanded root"}), Take());
  ASSERT_TRUE(root.Expanded());

  // By code, the first time and again after a collapse.
  node.Expand(false);
  EXPECT_EQ(Events({"expanding node", "expanded node"}), Take());
  EXPECT_TRUE(node.Expanded());
  EXPECT_EQ(std::vector<std::string>({"one", "two"}), Children(node));
  // Expanding a node that is open raises no events.
  node.Expand(false); // open already: nothing
  EXPECT_TRUE(Take().empty());
  node.Collapse(false);
  EXPECT_EQ(Events({"collapsing node", "collapsed node"}), Take());
  EXPECT_FALSE(node.Expanded());
  node.Expand(false);
  EXPECT_EQ(Events({"expanding node", "expanded node"}), Take());
  EXPECT_TRUE(node.Expanded());

  // By a click on the button.
  ClickButton(node);
  EXPECT_EQ(Events({"collapsing node", "collapsed node"}), Take());
  EXPECT_FALSE(node.Expanded());
  ClickButton(node);
  EXPECT_EQ(Events({"expanding node", "expanded node"}), Take());
  EXPECT_TRUE(node.Expanded());

  // By keys on the selected node.
  Key(node, VK_SUBTRACT);
  EXPECT_EQ(Events({"collapsing node", "collapsed node"}), Take());
  Key(node, VK_ADD);
  EXPECT_EQ(Events({"expanding node", "expanded node"}), Take());
  EXPECT_TRUE(node.Expanded());

  // Refreshed: emptied, marked and opened from code; the handler fills it anew.
  form->fill = {"three"};
  Refresh(node);
  // The collapse events come before the expansion events, all in one batch, since Refresh
  // collapses first.
  EXPECT_EQ(Events({"collapsing node", "collapsed node", "expanding node", "expanded node"}), Take());
  EXPECT_TRUE(node.Expanded());
  EXPECT_EQ(std::vector<std::string>({"three"}), Children(node));
  form->fill = {"four", "five"};
  Refresh(node);
  // The events of this refresh are dropped; only the new children are checked.
  Take();
  EXPECT_TRUE(node.Expanded());
  EXPECT_EQ(std::vector<std::string>({"four", "five"}), Children(node));
  ClickButton(node);
  ClickButton(node);
  // Two clicks close and then reopen the refilled node: one event of each kind.
  EXPECT_EQ(Events({"collapsing node", "collapsed node", "expanding node", "expanded node"}), Take());
}

TEST_F(Tree2ViewTest, ARefusedExpansionLeavesTheNodeClosed) {
  TTree2Node root = Tree().Items.Add("root");
  form->refuse = true;
  root.SetHasChildren(true);
  root.Expand(false);
  // Only "expanding" is recorded: the refused expansion never reaches OnExpanded. root now holds
  // the handler's two children, so the button exists for the click below.
  EXPECT_EQ(Events({"expanding root"}), Take());
  EXPECT_FALSE(root.Expanded());
  ClickButton(root);
  EXPECT_EQ(Events({"expanding root"}), Take());
  EXPECT_FALSE(root.Expanded());
}

TEST_F(Tree2ViewTest, RecursiveExpandAndCollapseReachEveryDescendant) {
  TTree2Node root = Tree().Items.Add("root");
  TTree2Node a = Tree().Items.AddChild(root, "a");
  Tree().Items.AddChild(a, "a1");
  TTree2Node b = Tree().Items.AddChild(root, "b");
  // With fill empty the handler adds nothing. b has neither children nor the mark, so the
  // recursive expansion skips it, while a opens because it holds a1.
  form->fill = {};
  root.Expand(true);
  EXPECT_EQ(Events({"expanding root", "expanded root", "expanding a", "expanded a"}), Take());
  EXPECT_TRUE(a.Expanded());
  EXPECT_FALSE(b.Expanded()); // nothing to open
  root.Collapse(true);
  // Collapsing goes to the descendants first and ends with root.
  EXPECT_EQ(Events({"collapsing a", "collapsed a", "collapsing root", "collapsed root"}), Take());
  EXPECT_FALSE(a.Expanded());
  EXPECT_FALSE(root.Expanded());
}
} // namespace
