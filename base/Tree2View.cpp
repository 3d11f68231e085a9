/*
 * TTree2View wraps a Win32 tree-view control. TTree2Node pairs the view with one HTREEITEM and
 * reads or writes each property through TVM_GETITEM and TVM_SETITEM, and TTree2Nodes inserts,
 * counts and walks the items. Expansion started by code goes through ExpandNode and CollapseNode,
 * which ask the OnExpanding and OnCollapsing callbacks themselves and raise codeDepth_ meanwhile.
 * While codeDepth_ is raised, HandleNotify answers the control's own expand notifications without
 * asking or reporting again. Expansion by the user reaches the callbacks only through
 * HandleNotify.
 */
#include "Tree2View.h"

#include <stdexcept>

namespace {
// Code expansion runs while this is held: the control's own reports of it
// are not events.
struct TDepth {
  // As a guard object, it lowers the count on every exit from ExpandNode and CollapseNode,
  // including the early return when a callback refuses.
  explicit TDepth(int &d) : d_(d) { ++d_; }
  ~TDepth() { --d_; }
  int &d_;
};
} // namespace

// ---- TTree2Node ----

std::string TTree2Node::Text() const {
  // Longer text is cut to fit 1024 bytes, and a failed query leaves the text empty.
  char buf[1024] = "";
  TVITEMA it{};
  it.mask = TVIF_TEXT;
  it.hItem = item_;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessageA(tree_->Handle, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  return buf;
}

void TTree2Node::SetText(const std::string &text) {
  TVITEMA it{};
  it.mask = TVIF_TEXT;
  it.hItem = item_;
  it.pszText = const_cast<char *>(text.c_str());
  SendMessageA(tree_->Handle, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
}

namespace {
TVITEMA GetItem(HWND tree, HTREEITEM item, UINT mask) {
  TVITEMA it{};
  it.mask = mask | TVIF_HANDLE;
  it.hItem = item;
  // Asking for every state bit lets a caller include TVIF_STATE in mask and get the full state.
  it.stateMask = 0xFFFF;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  return it;
}

void SetItem(HWND tree, TVITEMA &it) {
  it.mask |= TVIF_HANDLE;
  SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
}
} // namespace

int TTree2Node::ImageIndex() const { return GetItem(tree_->Handle, item_, TVIF_IMAGE).iImage; }

void TTree2Node::SetImageIndex(int index) {
  TVITEMA it{};
  it.mask = TVIF_IMAGE;
  it.hItem = item_;
  it.iImage = index;
  SetItem(tree_->Handle, it);
}

int TTree2Node::SelectedIndex() const {
  return GetItem(tree_->Handle, item_, TVIF_SELECTEDIMAGE).iSelectedImage;
}

void TTree2Node::SetSelectedIndex(int index) {
  TVITEMA it{};
  it.mask = TVIF_SELECTEDIMAGE;
  it.hItem = item_;
  it.iSelectedImage = index;
  SetItem(tree_->Handle, it);
}

bool TTree2Node::HasChildren() const {
  // I_CHILDRENCALLBACK is -1, so an item that uses it reads as having no children.
  return GetItem(tree_->Handle, item_, TVIF_CHILDREN).cChildren > 0;
}

void TTree2Node::SetHasChildren(bool value) {
  TVITEMA it{};
  it.mask = TVIF_CHILDREN;
  it.hItem = item_;
  it.cChildren = value ? 1 : 0;
  SetItem(tree_->Handle, it);
}

TTree2Node TTree2Node::Parent() const {
  return {tree_, TreeView_GetParent(tree_->Handle, item_)};
}

// Top-level nodes are at level 0, and each Parent call is one more query to the control.
int TTree2Node::Level() const {
  int level = 0;
  for (TTree2Node p = Parent(); p; p = p.Parent()) ++level;
  return level;
}

TTree2Node TTree2Node::GetFirstChild() const {
  return {tree_, TreeView_GetChild(tree_->Handle, item_)};
}

TTree2Node TTree2Node::GetNextSibling() const {
  return {tree_, TreeView_GetNextSibling(tree_->Handle, item_)};
}

int TTree2Node::Count() const {
  int n = 0;
  for (TTree2Node c = GetFirstChild(); c; c = c.GetNextSibling()) ++n;
  return n;
}

bool TTree2Node::Expanded() const {
  return (TreeView_GetItemState(tree_->Handle, item_, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

void TTree2Node::Expand(bool recurse) {
  tree_->ExpandNode(*this);
  // Children are visited even when a callback refused the parent, and each child is expanded after
  // its parent.
  if (recurse)
    for (TTree2Node c = GetFirstChild(); c; c = c.GetNextSibling()) c.Expand(true);
}

void TTree2Node::Collapse(bool recurse) {
  // Children collapse first, so the events come from the deepest nodes upward.
  if (recurse)
    for (TTree2Node c = GetFirstChild(); c; c = c.GetNextSibling()) c.Collapse(true);
  tree_->CollapseNode(*this);
}

bool TTree2Node::Selected() const { return tree_->Selected() == *this; }

void TTree2Node::Select() { TreeView_SelectItem(tree_->Handle, item_); }

void TTree2Node::DeleteChildren() {
  TTree2Node c = GetFirstChild();
  while (c) {
    // The sibling is fetched before deletion, because the deleted handle can no longer be asked
    // for it.
    TTree2Node next = c.GetNextSibling();
    TreeView_DeleteItem(tree_->Handle, c.item_);
    c = next;
  }
  // Childless now: closed and without a button until told otherwise.
  TVITEMA it{};
  it.mask = TVIF_STATE | TVIF_CHILDREN;
  it.hItem = item_;
  it.state = 0;
  it.stateMask = TVIS_EXPANDED;
  it.cChildren = 0;
  SetItem(tree_->Handle, it);
}

void TTree2Node::Delete() {
  TreeView_DeleteItem(tree_->Handle, item_);
  // Only this copy is cleared; other TTree2Node values still hold the deleted handle.
  item_ = nullptr;
}

// ---- TTree2Nodes ----

TTree2Node TTree2Nodes::Insert(HTREEITEM parent, HTREEITEM after, const std::string &text) {
  TVINSERTSTRUCTA ins{};
  ins.hParent = parent;
  ins.hInsertAfter = after;
  // ins is zero-filled, so a new item starts with image and selected image 0 and with no button.
  ins.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  ins.item.pszText = const_cast<char *>(text.c_str());
  ins.item.cChildren = 0;
  HTREEITEM h = reinterpret_cast<HTREEITEM>(
      SendMessageA(tree_.Handle, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
  if (!h) throw std::runtime_error("A node could not be added to the tree.");
  // The parent gets its button back here, even after DeleteChildren had set its child count to 0.
  if (parent != TVI_ROOT) TTree2Node(&tree_, parent).SetHasChildren(true);
  return {&tree_, h};
}

TTree2Node TTree2Nodes::Add(const std::string &text) { return Insert(TVI_ROOT, TVI_LAST, text); }

TTree2Node TTree2Nodes::AddChild(const TTree2Node &parent, const std::string &text) {
  return Insert(parent.ItemId(), TVI_LAST, text);
}

TTree2Node TTree2Nodes::AddChildFirst(const TTree2Node &parent, const std::string &text) {
  return Insert(parent.ItemId(), TVI_FIRST, text);
}

void TTree2Nodes::Clear() { TreeView_DeleteAllItems(tree_.Handle); }

int TTree2Nodes::Count() const { return static_cast<int>(TreeView_GetCount(tree_.Handle)); }

TTree2Node TTree2Nodes::GetFirstNode() const { return {&tree_, TreeView_GetRoot(tree_.Handle)}; }

// Walks items in pre-order over the whole structure, collapsed or not: each step goes to the first
// child, or else to the next sibling of the node or of its nearest ancestor that has one. For a
// root A with child B, followed by a root C: 0 gives A, 1 gives B, 2 gives C, and any larger index
// gives a node with no item.
TTree2Node TTree2Nodes::Item(int index) const {
  TTree2Node n = GetFirstNode();
  while (n && index-- > 0) {
    TTree2Node next = n.GetFirstChild();
    if (!next) {
      for (TTree2Node up = n; up && !next; up = up.Parent()) next = up.GetNextSibling();
    }
    n = next;
  }
  return n;
}

// ---- TTree2View ----

void TTree2View::SetImages(TImageList &images) {
  TreeView_SetImageList(Handle, images.Handle(), TVSIL_NORMAL);
}

TTree2Node TTree2View::Selected() const {
  return {const_cast<TTree2View *>(this), TreeView_GetSelection(Handle)};
}

void TTree2View::SetIndent(int pixels) { TreeView_SetIndent(Handle, pixels); }

bool TTree2View::CanExpand(TTree2Node node) {
  // When no callback is set, the change is allowed.
  bool allow = true;
  if (OnExpanding) OnExpanding(node, allow);
  return allow;
}

bool TTree2View::CanCollapse(TTree2Node node) {
  bool allow = true;
  if (OnCollapsing) OnCollapsing(node, allow);
  return allow;
}

void TTree2View::Expanded(TTree2Node node) {
  if (OnExpanded) OnExpanded(node);
}

void TTree2View::Collapsed(TTree2Node node) {
  if (OnCollapsed) OnCollapsed(node);
}

void TTree2View::ExpandNode(TTree2Node node) {
  if (!node || node.Expanded()) return;
  // A node that has neither the button flag nor a child is left as it is, and no callback is
  // asked.
  if (!node.HasChildren() && !node.GetFirstChild()) return;
  TDepth depth(codeDepth_);
  if (!CanExpand(node)) return;
  TreeView_Expand(Handle, node.ItemId(), TVE_EXPAND);
  // Expanded is reported only when the control's state really changed.
  if (node.Expanded()) Expanded(node);
}

void TTree2View::CollapseNode(TTree2Node node) {
  if (!node || !node.Expanded()) return;
  TDepth depth(codeDepth_);
  if (!CanCollapse(node)) return;
  TreeView_Expand(Handle, node.ItemId(), TVE_COLLAPSE);
  if (!node.Expanded()) Collapsed(node);
}

bool TTree2View::HandleNotify(NMHDR *hdr, LRESULT &result) {
  // The A and W forms share their layout but for text pointers, which are not read.
  const NMTREEVIEWA *nm = reinterpret_cast<const NMTREEVIEWA *>(hdr);
  switch (hdr->code) {
  case TVN_ITEMEXPANDINGA:
  case TVN_ITEMEXPANDINGW: {
    // FALSE lets the change proceed; during a code-driven change it is always allowed here,
    // because ExpandNode or CollapseNode has already asked.
    result = FALSE;
    if (codeDepth_ > 0) return true;
    TTree2Node node(this, nm->itemNew.hItem);
    bool allow = (nm->action & TVE_EXPAND) ? CanExpand(node) : CanCollapse(node);
    // Returning TRUE from this notification stops the control from expanding or collapsing the
    // node.
    result = allow ? FALSE : TRUE;
    return true;
  }
  case TVN_ITEMEXPANDEDA:
  case TVN_ITEMEXPANDEDW: {
    result = 0;
    if (codeDepth_ > 0) return true;
    TTree2Node node(this, nm->itemNew.hItem);
    if (nm->action & TVE_EXPAND)
      Expanded(node);
    else
      Collapsed(node);
    return true;
  }
  case TVN_SELCHANGEDA:
  case TVN_SELCHANGEDW:
    result = 0;
    // Unlike the expand notifications, this one has no codeDepth_ check, so selection changes made
    // by code also reach OnChange.
    if (OnChange) OnChange(TTree2Node(this, nm->itemNew.hItem));
    return true;
  }
  // Any other notification returns false, leaving it to the caller.
  return false;
}
