#pragma once
// TComboBox: a drop-down list (CBS_DROPDOWNLIST) of a form's template. Items
// keep the order in which they were added. OnClick comes when the user picks
// an item; choosing one from code raises nothing.
#include "Controls.h"

class TComboBox : public TControl {
public:
  std::function<void()> OnClick;

  int Add(const std::string &text);
  void Clear();
  int Count() const;
  std::string Items(int index) const;
  // -1 when nothing is chosen.
  int ItemIndex() const;
  void SetItemIndex(int index);
  // The text the box shows: the chosen item's, or empty.
  std::string Text() const;

  bool HandleCommand(int code) override;
};
