/*
 * Wraps a drop-down list through CB_ messages sent to its window; nothing is cached, so every call
 * reads the control's current state.
 */
#include "ComboBox.h"

#include <stdexcept>

int TComboBox::Add(const std::string &text) {
  // CB_INSERTSTRING at the end ignores CBS_SORT: items stay in the order given.
  LRESULT i = SendMessageA(Handle, CB_INSERTSTRING, static_cast<WPARAM>(Count()),
                           reinterpret_cast<LPARAM>(text.c_str()));
  // CB_ERR and CB_ERRSPACE are both negative, so either failure becomes an exception.
  if (i < 0) throw std::runtime_error("An item could not be added to the list.");
  return static_cast<int>(i);
}

void TComboBox::Clear() { SendMessageA(Handle, CB_RESETCONTENT, 0, 0); }

int TComboBox::Count() const { return static_cast<int>(SendMessageA(Handle, CB_GETCOUNT, 0, 0)); }

std::string TComboBox::Items(int index) const {
  LRESULT n = SendMessageA(Handle, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == CB_ERR) return "";
  // One byte more than the length leaves room for the terminating zero CB_GETLBTEXT writes; the
  // string is then cut to the length it returned.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = SendMessageA(Handle, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&s[0]));
  s.resize(n == CB_ERR ? 0 : static_cast<size_t>(n));
  return s;
}

int TComboBox::ItemIndex() const { return static_cast<int>(SendMessageA(Handle, CB_GETCURSEL, 0, 0)); }

void TComboBox::SetItemIndex(int index) {
  SendMessageA(Handle, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::string TComboBox::Text() const {
  int i = ItemIndex();
  return i < 0 ? std::string() : Items(i);
}

bool TComboBox::HandleCommand(int code) {
  if (code != CBN_SELCHANGE) return false;
  if (OnClick) OnClick();
  return true;
}
