#pragma once
// TTree2View: a tree view of a form's template (SysTreeView32) with nodes
// addressed as TTree2Node values.
//
// Expanding or collapsing a node raises the can-expand and expanded (or
// can-collapse and collapsed) events exactly once, whether the user clicks the
// button, uses a key or code calls Expand/Collapse. The system's tree view
// stops telling its parent about expansions from code once a node has been
// open (TVIS_EXPANDEDONCE), so code expansion raises the events itself and
// ignores whatever the control reports meanwhile.
#include "Controls.h"

#include <commctrl.h>

class TTree2View;
class TImageList;

class TTree2Node {
public:
  TTree2Node() = default;
  TTree2Node(TTree2View *tree, HTREEITEM item) : tree_(tree), item_(item) {}
  explicit operator bool() const { return item_ != nullptr; }
  bool operator==(const TTree2Node &o) const { return item_ == o.item_; }
  bool operator!=(const TTree2Node &o) const { return item_ != o.item_; }
  HTREEITEM ItemId() const { return item_; }
  TTree2View *Tree() const { return tree_; }

  std::string Text() const;
  void SetText(const std::string &text);
  int ImageIndex() const;
  void SetImageIndex(int index);
  int SelectedIndex() const;
  void SetSelectedIndex(int index);
  // The expand button, shown also before any child is present.
  bool HasChildren() const;
  void SetHasChildren(bool value);
  TTree2Node Parent() const;
  int Level() const; // 0 at the top
  TTree2Node GetFirstChild() const;
  TTree2Node GetNextSibling() const;
  int Count() const; // children
  bool Expanded() const;
  void Expand(bool recurse);
  void Collapse(bool recurse);
  bool Selected() const;
  void Select();
  void DeleteChildren();
  void Delete();

private:
  TTree2View *tree_ = nullptr;
  HTREEITEM item_ = nullptr;
};

// The nodes of a tree; positions count every node, depth first from the top.
class TTree2Nodes {
public:
  explicit TTree2Nodes(TTree2View &tree) : tree_(tree) {}
  TTree2Node Add(const std::string &text);                                 // last at top level
  TTree2Node AddChild(const TTree2Node &parent, const std::string &text);  // last child
  TTree2Node AddChildFirst(const TTree2Node &parent, const std::string &text);
  void Clear();
  int Count() const;
  TTree2Node Item(int index) const;
  TTree2Node GetFirstNode() const;

private:
  TTree2Node Insert(HTREEITEM parent, HTREEITEM after, const std::string &text);
  TTree2View &tree_;
};

class TTree2View : public TControl {
public:
  TTree2View() : Items(*this) {}
  TTree2Nodes Items;

  // allow starts true; a handler may refuse.
  std::function<void(TTree2Node node, bool &allow)> OnExpanding;
  std::function<void(TTree2Node node)> OnExpanded;
  std::function<void(TTree2Node node, bool &allow)> OnCollapsing;
  std::function<void(TTree2Node node)> OnCollapsed;
  std::function<void(TTree2Node node)> OnChange; // the selection moved

  void SetImages(TImageList &images);
  TTree2Node Selected() const;
  void SetIndent(int pixels);

  bool HandleNotify(NMHDR *hdr, LRESULT &result) override;

protected:
  friend class TTree2Node;
  // The expansion checks: the inherited forms raise OnExpanding / OnCollapsing.
  virtual bool CanExpand(TTree2Node node);
  virtual bool CanCollapse(TTree2Node node);
  virtual void Expanded(TTree2Node node);
  virtual void Collapsed(TTree2Node node);

private:
  void ExpandNode(TTree2Node node);
  void CollapseNode(TTree2Node node);
  int codeDepth_ = 0; // > 0 while code expands or collapses
};
