#include "PopupMenu.h"

#include "Exceptions.h"
#include "HiddenWindow.h"
#include "Strings.h"

namespace {
const char kWindowClass[] = "TPopupList";

UINT NextCommand() {
  // Menu commands travel in the low word of WM_COMMAND.
  static UINT next = 0x7000;
  UINT c = next++;
  if (next > 0xEFFF) next = 0x7000;
  return c;
}
} // namespace

TMenuItem::TMenuItem(const std::string &caption) : Caption(caption), command_(NextCommand()) {}

void TMenuItem::Click() {
  if (OnClick) OnClick(*this);
}

// A hidden top-level window: a message-only one cannot become the foreground
// window, and a menu whose owner is not in the foreground stays open after a
// click elsewhere.
TPopupMenu::TPopupMenu()
    : owner_(std::make_unique<THiddenWindow>(
          kWindowClass, THiddenWindow::ToolWindow,
          [this](UINT msg, WPARAM wParam, LPARAM lParam, LRESULT &result) {
            return HandleMessage(msg, wParam, lParam, result);
          })),
      window_(owner_->Handle()) {}

TPopupMenu::~TPopupMenu() = default;

TMenuItem &TPopupMenu::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
  return *items_[static_cast<size_t>(index)];
}

TMenuItem &TPopupMenu::Add(std::unique_ptr<TMenuItem> item) { return Insert(Count(), std::move(item)); }

TMenuItem &TPopupMenu::Insert(int index, std::unique_ptr<TMenuItem> item) {
  if (index < 0 || index > Count()) throw EListError(Format("List index out of bounds (%d)", index));
  TMenuItem &ref = *item;
  items_.insert(items_.begin() + index, std::move(item));
  return ref;
}

TMenuItem *TPopupMenu::FindCommand(UINT command) const {
  for (auto &i : items_)
    if (i->Command() == command) return i.get();
  return nullptr;
}

std::string TPopupMenu::MenuText(const std::string &caption) {
  std::string s;
  for (char c : caption) {
    s += c;
    if (c == '&') s += '&';
  }
  return s;
}

HMENU TPopupMenu::BuildMenu() const {
  HMENU menu = CreatePopupMenu();
  for (auto &i : items_) {
    if (!i->Visible) continue;
    if (i->IsLine()) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING | (i->Checked ? MF_CHECKED : 0) | (i->Enabled ? 0 : MF_GRAYED);
    AppendMenuA(menu, flags, i->Command(), MenuText(i->Caption).c_str());
  }
  return menu;
}

void TPopupMenu::Popup(int x, int y) {
  if (shown_) return;
  shown_ = BuildMenu();
  SetForegroundWindow(window_);
  TrackPopupMenu(shown_, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, window_, nullptr);
  // Lets the menu close properly when the next click lands elsewhere.
  PostMessageA(window_, WM_NULL, 0, 0);
  HMENU m = shown_;
  shown_ = nullptr;
  DestroyMenu(m);
}

bool TPopupMenu::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT &result) {
  if (msg != WM_COMMAND || HIWORD(wParam) != 0 || lParam != 0) return false;
  result = 0;
  // The item is looked up now: it may have gone since the menu closed. Its
  // click may free this menu: nothing of it is touched afterwards.
  if (TMenuItem *item = FindCommand(LOWORD(wParam))) item->Click();
  return true;
}
