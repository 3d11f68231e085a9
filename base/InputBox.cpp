/*
 * Builds the input box's dialog template in memory and runs it modally. TTemplate appends 16-bit
 * words in the DLGTEMPLATE layout. RunInputQuery writes the header, the font and four items, then
 * passes the TInputQuery as the dialog parameter. BoxProc fills the caption, prompt and edit line
 * from the query and writes the typed text back only on OK. InputQuery hands the query to the
 * dialog service, with the active window as owner.
 */
#include "InputBox.h"

#include "Application.h"
#include "Dialogs.h"

#include <vector>

namespace {
// The box is 180 x 63 dialog units: at MS Sans Serif 8 (base units 6 x 13)
// 270 x 102 pixels of client area.
enum { kEditId = 100, kPromptId = 101 };

// The template is built in memory: base/ has no resources of its own.
class TTemplate {
public:
  void Word(WORD w) { data_.push_back(w); }
  void DWord(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void Text(const std::string &s) {
    for (unsigned char c : s) Word(c); // ANSI texts of the box are plain ASCII here
    Word(0);
  }
  // Each item must begin on a DWORD boundary; in WORD storage that means an even word count.
  void Align() {
    if (data_.size() % 2) Word(0);
  }
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls,
            const std::string &text) {
    Align();
    DWord(style | WS_CHILD | WS_VISIBLE);
    DWord(0);
    Word(x), Word(y), Word(cx), Word(cy), Word(id);
    // 0xFFFF followed by an atom names a predefined class: here 0x0080 button, 0x0081 edit and
    // 0x0082 static.
    Word(0xFFFF), Word(cls);
    Text(text);
    // The byte count of creation data: none.
    Word(0);
  }
  const DLGTEMPLATE *Get() const { return reinterpret_cast<const DLGTEMPLATE *>(data_.data()); }
  std::vector<WORD> data_;
};

INT_PTR CALLBACK BoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto *query = reinterpret_cast<TInputQuery *>(lParam);
    SetWindowLongPtrA(dlg, DWLP_USER, lParam);
    SetWindowTextA(dlg, query->Caption.c_str());
    SetDlgItemTextA(dlg, kPromptId, query->Prompt.c_str());
    SetDlgItemTextA(dlg, kEditId, query->Value.c_str());
    SendDlgItemMessageA(dlg, kEditId, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dlg, kEditId));
    // FALSE because the focus was set by hand; TRUE would let the dialog manager move it to its
    // own choice.
    return FALSE;
  }
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    if (LOWORD(wParam) == IDOK) {
      auto *query = reinterpret_cast<TInputQuery *>(GetWindowLongPtrA(dlg, DWLP_USER));
      HWND edit = GetDlgItem(dlg, kEditId);
      // One char more than the length for the terminator; the count GetWindowTextA returns then
      // trims the string.
      std::string text(static_cast<size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
      text.resize(static_cast<size_t>(GetWindowTextA(edit, &text[0], static_cast<int>(text.size()))));
      query->Value = text;
    }
    EndDialog(dlg, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}
} // namespace

bool RunInputQuery(HWND owner, TInputQuery &query) {
  TTemplate t;
  t.DWord(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  t.DWord(0);
  // The item count, matching the four Item calls below.
  t.Word(4);
  // x, y, cx, cy in dialog units.
  t.Word(0), t.Word(0), t.Word(180), t.Word(63);
  t.Word(0), t.Word(0); // no menu, the standard class
  t.Text("");           // the caption is set when the box opens
  // The point size, which DS_SETFONT requires before the face name.
  t.Word(8);
  t.Text("MS Sans Serif");
  t.Item(SS_LEFT | SS_NOPREFIX, 6, 6, 168, 20, kPromptId, 0x0082, "");
  t.Item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 6, 27, 168, 12, kEditId, 0x0081, "");
  t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 70, 45, 50, 14, IDOK, 0x0080, "OK");
  t.Item(BS_PUSHBUTTON | WS_TABSTOP, 124, 45, 50, 14, IDCANCEL, 0x0080, "Cancel");
  INT_PTR r = DialogBoxIndirectParamA(Application ? Application->Instance() : GetModuleHandleA(nullptr),
                                      t.Get(), owner, BoxProc, reinterpret_cast<LPARAM>(&query));
  return r == IDOK;
}

bool InputQuery(TInputQuery &query) {
  return DialogService().Input(Application ? Application->ActiveWindow() : nullptr, query);
}

std::string InputBox(const std::string &caption, const std::string &prompt,
                     const std::string &defaultValue) {
  TInputQuery query{caption, prompt, defaultValue};
  // A cancel and an OK with an empty edit line both give an empty string.
  return InputQuery(query) ? query.Value : std::string();
}
