#pragma once
// TListBox: a list box of a form's template, made with LBS_HASSTRINGS and, for
// a list that paints its own items, LBS_OWNERDRAWFIXED. Each item is a text and
// an object pointer that the list does not own. Items keep the order in which
// they were added, whatever the template's sorting style.
//
// OnClick comes for every click and for every key that changes the selection
// (a multi-select list box toggles its caret item on Space without telling its
// parent, so the control watches its own keys); selecting from code raises
// nothing.
#include "Controls.h"

#include <vector>

class TListBox : public TControl {
public:
  ~TListBox() override;
  void Attach(TForm &form, int id, HWND dialog = nullptr);

  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

  int Add(const std::string &text, void *object = nullptr);
  // Removes one item; its object stays the caller's.
  void Delete(int index);
  void Clear();
  int Count() const;
  std::string Text(int index) const;
  void *Object(int index) const;

  bool MultiSelect() const;
  bool Selected(int index) const;
  // Raises no event.
  void SetSelected(int index, bool selected);
  // The current item: in a multi-select list the one with the focus rectangle.
  int ItemIndex() const;
  // Ignored by a multi-select list box, which changes no selection for it.
  void SetItemIndex(int index);
  int ItemHeight() const;
  void SetItemHeight(int height);
  HFONT Font() const;
  // An item's rectangle in the list's client coordinates.
  RECT ItemRect(int index) const;

  bool HandleCommand(int code) override;
  bool HandleDrawItem(DRAWITEMSTRUCT *item) override;

protected:
  virtual void Click();
  virtual void DblClick();
  // Paints an item into dc, whose brush, text and background colours are set
  // for the item's state (brushColor is the brush's colour); the focus
  // rectangle is drawn afterwards by the list.
  virtual void DrawItem(int index, const RECT &rect, HDC dc, COLORREF brushColor, UINT state);
  // The list box's own messages; the default passes them on.
  virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam);

private:
  static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  std::vector<int> SelectionNow() const;
  void Unhook();

  bool hooked_ = false;
  bool selChangeSeen_ = false;
};
