#include "PopupMenu.h"

#include "Application.h"
#include "Exceptions.h"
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

TPopupMenu::TPopupMenu() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClass;
  RegisterClassA(&wc);
  // A hidden top-level window: a message-only one cannot become the foreground
  // window, and a menu whose owner is not in the foreground stays open after a
  // click elsewhere.
  window_ = CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, instance, nullptr);
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TPopupMenu::~TPopupMenu() {
  if (window_) {
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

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

LRESULT CALLBACK TPopupMenu::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto *menu = reinterpret_cast<TPopupMenu *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (menu && msg == WM_COMMAND && HIWORD(wParam) == 0 && lParam == 0) {
    // The item is looked up now: it may have gone since the menu closed.
    if (TMenuItem *item = menu->FindCommand(LOWORD(wParam))) {
      try {
        item->Click();
      } catch (const std::exception &e) {
        if (Application) Application->HandleException(e);
      } catch (...) {
        if (Application) Application->HandleException();
      }
    }
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
