/*
 * Wraps a dialog's list box by sending it list messages for items, selection and item height, and
 * subclasses it to watch its keys. The parent's notifications arrive through HandleCommand.
 * Owner-draw requests arrive through HandleDrawItem, which prepares the DC before calling the
 * overridable DrawItem. Attach installs the subclass, and Unhook or WM_NCDESTROY removes it;
 * hooked_ records whether it is in place. selChangeSeen_ links HandleCommand to WndProc, so a
 * key's selection change raises Click only once.
 */
#include "ListBox.h"

#include "Application.h"
#include "CallbackGuard.h"
#include "Subclass.h"

#include <commctrl.h>

#include <stdexcept>

namespace {
// Together with SubclassProc, this id names the hook when it is removed.
constexpr UINT_PTR SubclassId = 0x7142;
}

TListBox::~TListBox() { Unhook(); }

void TListBox::Attach(TForm &form, int id, HWND dialog) {
  // Unhooking first keeps a second Attach from leaving a hook on the earlier window.
  Unhook();
  TControl::Attach(form, id, dialog);
  if (!Handle) throw std::logic_error("A list box is missing from the window.");
  hooked_ = SubclassWindow(Handle, SubclassProc, SubclassId, reinterpret_cast<DWORD_PTR>(this)) != FALSE;
}

void TListBox::Unhook() {
  // The removal is skipped when the handle no longer names a window.
  if (hooked_ && Handle && IsWindow(Handle)) UnsubclassWindow(Handle, SubclassProc, SubclassId);
  hooked_ = false;
}

int TListBox::Add(const std::string &text, void *object) {
  // LB_INSERTSTRING at the end ignores LBS_SORT: items stay in the order given.
  LRESULT i = SendMessageA(Handle, LB_INSERTSTRING, static_cast<WPARAM>(Count()),
                           reinterpret_cast<LPARAM>(text.c_str()));
  // LB_ERR and LB_ERRSPACE are both negative.
  if (i < 0) throw std::runtime_error("An item could not be added to the list.");
  SendMessageA(Handle, LB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(object));
  return static_cast<int>(i);
}

void TListBox::Delete(int index) {
  SendMessageA(Handle, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void TListBox::Clear() { SendMessageA(Handle, LB_RESETCONTENT, 0, 0); }

int TListBox::Count() const { return static_cast<int>(SendMessageA(Handle, LB_GETCOUNT, 0, 0)); }

std::string TListBox::Text(int index) const {
  LRESULT n = SendMessageA(Handle, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  // An index out of range gives LB_ERR, and so an empty text.
  if (n == LB_ERR) return "";
  // One more char for the terminator that LB_GETTEXT writes.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = SendMessageA(Handle, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&s[0]));
  s.resize(n == LB_ERR ? 0 : static_cast<size_t>(n));
  return s;
}

void *TListBox::Object(int index) const {
  LRESULT d = SendMessageA(Handle, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  // An index out of range reads as a null object.
  return d == LB_ERR ? nullptr : reinterpret_cast<void *>(d);
}

bool TListBox::MultiSelect() const {
  return (GetWindowLongA(Handle, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

bool TListBox::Selected(int index) const {
  // LB_ERR is negative, so an invalid index reads as not selected.
  return SendMessageA(Handle, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
}

void TListBox::SetSelected(int index, bool selected) {
  // A multi-select list takes LB_SETSEL, where index -1 means every item. A single-select list has
  // only a current item, which is cleared only when it is the one being deselected.
  if (MultiSelect())
    SendMessageA(Handle, LB_SETSEL, selected ? TRUE : FALSE, static_cast<LPARAM>(index));
  else if (selected)
    SendMessageA(Handle, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  else if (ItemIndex() == index)
    SendMessageA(Handle, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

int TListBox::ItemIndex() const { return static_cast<int>(SendMessageA(Handle, LB_GETCURSEL, 0, 0)); }

void TListBox::SetItemIndex(int index) {
  SendMessageA(Handle, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int TListBox::ItemHeight() const { return static_cast<int>(SendMessageA(Handle, LB_GETITEMHEIGHT, 0, 0)); }

void TListBox::SetItemHeight(int height) {
  // Sets the height for the items, then repaints the whole list so the rows show at the new
  // height.
  SendMessageA(Handle, LB_SETITEMHEIGHT, 0, MAKELPARAM(height, 0));
  InvalidateRect(Handle, nullptr, TRUE);
}

HFONT TListBox::Font() const {
  HFONT f = reinterpret_cast<HFONT>(SendMessageA(Handle, WM_GETFONT, 0, 0));
  // A list with no font set reports null, so the stock GUI font is used for drawing.
  return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

RECT TListBox::ItemRect(int index) const {
  RECT r{};
  SendMessageA(Handle, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  return r;
}

bool TListBox::HandleCommand(int code) {
  if (code == LBN_SELCHANGE) {
    // Recorded so that WndProc can tell the list already announced this change.
    selChangeSeen_ = true;
    Click();
    return true;
  }
  if (code == LBN_DBLCLK) {
    DblClick();
    return true;
  }
  return false;
}

void TListBox::Click() {
  if (OnClick) OnClick();
}

void TListBox::DblClick() {
  if (OnDblClick) OnDblClick();
}

bool TListBox::HandleDrawItem(DRAWITEMSTRUCT *item) {
  HDC dc = item->hDC;
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  bool disabled = (item->itemState & ODS_DISABLED) != 0;
  int brushIndex = selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  COLORREF brushColor = GetSysColor(brushIndex);
  HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(brushIndex));
  HGDIOBJ oldFont = SelectObject(dc, Font());
  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkColor(dc, brushColor);
  // itemID is -1 when the list has no item to paint, only perhaps its focus rectangle, so DrawItem
  // is skipped.
  if (item->itemID != static_cast<UINT>(-1))
    DrawItem(static_cast<int>(item->itemID), item->rcItem, dc, brushColor, item->itemState);
  if (item->itemState & ODS_FOCUS) {
    // DrawFocusRect inverts: it needs the default text and background colours.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    DrawFocusRect(dc, &item->rcItem);
  }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  return true;
}

void TListBox::DrawItem(int index, const RECT &rect, HDC dc, COLORREF brushColor, UINT state) {
  // The brush HandleDrawItem selected fills in the highlight or window colour.
  FillRect(dc, &rect, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
  RECT r = rect;
  // A 2-pixel left margin for the text.
  r.left += 2;
  std::string text = Text(index);
  DrawTextA(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

std::vector<int> TListBox::SelectionNow() const {
  std::vector<int> sel;
  // A single-select list gives its current item, which is -1 when there is none.
  if (!MultiSelect()) {
    sel.push_back(ItemIndex());
    return sel;
  }
  LRESULT n = SendMessageA(Handle, LB_GETSELCOUNT, 0, 0);
  if (n > 0) {
    sel.resize(static_cast<size_t>(n));
    n = SendMessageA(Handle, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(sel.data()));
    // A failing LB_GETSELITEMS gives LB_ERR and leaves the vector empty.
    sel.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  return sel;
}

LRESULT TListBox::DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefSubclass(Handle, msg, wParam, lParam);
}

LRESULT TListBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only keyboard messages can change the selection unannounced, so every other message passes
  // straight through.
  if (msg != WM_KEYDOWN && msg != WM_CHAR) return DefaultProc(msg, wParam, lParam);
  // A key that changes the selection must be seen like a click, told or not.
  std::vector<int> before = SelectionNow();
  // The outer value is kept and restored, so this message's bookkeeping does not disturb a flag
  // set outside it.
  bool seenBefore = selChangeSeen_;
  selChangeSeen_ = false;
  LRESULT r = DefaultProc(msg, wParam, lParam);
  bool told = selChangeSeen_;
  selChangeSeen_ = seenBefore;
  // The whole selection is compared, which catches toggles as well as moves. An arrow key that did
  // send LBN_SELCHANGE leaves told true, so Click is not raised twice.
  if (!told && SelectionNow() != before) Click();
  return r;
}

LRESULT CALLBACK TListBox::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR data) {
  TListBox *self = reinterpret_cast<TListBox *>(data);
  // The hook is removed before default handling and hooked_ is cleared, so a later Unhook has
  // nothing to do for the dead window.
  if (msg == WM_NCDESTROY) {
    UnsubclassWindow(hwnd, SubclassProc, SubclassId);
    self->hooked_ = false;
    return DefSubclass(hwnd, msg, wParam, lParam);
  }
  // Every other message goes to the overridable WndProc through the callback guard.
  return GuardCallback(LRESULT(0), [&] { return self->WndProc(msg, wParam, lParam); });
}
