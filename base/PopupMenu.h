#pragma once
// TPopupMenu: a context menu of TMenuItem objects that it owns. The Win32 menu
// is built afresh for every Popup, so captions, checks and visibility may change
// at any time. A chosen item's OnClick runs when the menu's command arrives
// through the message loop, after Popup has returned.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class THiddenWindow;

class TMenuItem {
public:
  explicit TMenuItem(const std::string &caption = std::string());
  std::string Name;
  // The text as given: a caption of "-" is a separator; "&" is shown as itself.
  std::string Caption;
  bool Checked = false;
  bool Visible = true;
  bool Enabled = true;
  std::function<void(TMenuItem &sender)> OnClick;

  bool IsLine() const { return Caption == "-"; }
  UINT Command() const { return command_; }
  void Click();

private:
  UINT command_;
};

class TPopupMenu {
public:
  TPopupMenu();
  ~TPopupMenu();
  TPopupMenu(const TPopupMenu &) = delete;
  TPopupMenu &operator=(const TPopupMenu &) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem &Items(int index) const; // raises EListError out of range
  TMenuItem &Add(std::unique_ptr<TMenuItem> item);
  TMenuItem &Insert(int index, std::unique_ptr<TMenuItem> item);
  TMenuItem *FindCommand(UINT command) const;

  // Shows the menu with its top-left corner at the screen point x, y and
  // returns when it closes.
  void Popup(int x, int y);
  // The menu while it is shown, otherwise nullptr.
  HMENU Handle() const { return shown_; }
  // The hidden window that owns the shown menu and receives its commands.
  HWND Window() const { return window_; }
  // Builds the Win32 menu of the visible items (the caller destroys it).
  HMENU BuildMenu() const;
  // A caption as a menu shows it literally ("&" doubled).
  static std::string MenuText(const std::string &caption);

private:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT &result);
  std::vector<std::unique_ptr<TMenuItem>> items_;
  std::unique_ptr<THiddenWindow> owner_;
  HWND window_ = nullptr;
  HMENU shown_ = nullptr;
};
