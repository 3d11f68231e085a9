/*
 * Holds the dialog service in use and the real one behind it. current starts at realService and
 * SetDialogService swaps it; MessageDlg and ShowMessage reach Win32 only through DialogService().
 * The real service runs each dialog inside RunModal. It passes every message box text through
 * FitMessageText, which measures the text in the message-box font and breaks it into lines that
 * fit the work area. MessageDlg turns a dialog type and a button set into MB_* flags and a
 * caption.
 */
#include "Dialogs.h"

#include "Application.h"
#include "BrowseDirectoryDlg.h"
#include "FileDialogs.h"
#include "InputBox.h"

#include <cstddef>

namespace {
TDialogService realService;
// Never null, because SetDialogService maps null back to realService.
TDialogService *current = &realService;

// Only the three exact sets are mapped. Any other set, such as mbOK alone or mbYes | mbCancel,
// gives a plain OK box.
UINT ButtonFlags(unsigned b) {
  if (b == mbYesNoCancel) return MB_YESNOCANCEL;
  if (b == mbYesNo) return MB_YESNO;
  if (b == mbOKCancel) return MB_OKCANCEL;
  return MB_OK;
}

UINT IconFlags(TMsgDlgType t) {
  switch (t) {
  case mtWarning: return MB_ICONWARNING;
  case mtError: return MB_ICONERROR;
  case mtInformation: return MB_ICONINFORMATION;
  case mtConfirmation: return MB_ICONQUESTION;
  // mtCustom shows no icon.
  default: return 0;
  }
}

// The widest text line a message box on this screen has room for, beside its
// icon, margins and frame.
int MessageTextRoom() {
  // The screen's size is used when SPI_GETWORKAREA fails and leaves work unchanged.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // 160 px are kept for the icon, margins and frame, so on a 1024 px work area a line may be 864
  // px wide.
  return (work.right - work.left) - 160;
}

// The font a message box writes in; the caller deletes it.
HFONT MessageFont() {
  NONCLIENTMETRICSA m{};
  // The size Windows 95 knows: without the later padded-border field.
  m.cbSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
  // On failure, FitMessageText measures in DEFAULT_GUI_FONT instead.
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, m.cbSize, &m, 0))
    return CreateFontIndirectA(&m.lfMessageFont);
  return nullptr;
}
} // namespace

std::string FitMessageText(const std::string &text) {
  int room = MessageTextRoom();
  HDC dc = GetDC(nullptr);
  HFONT font = MessageFont();
  // old is kept so it can be put back before the font is deleted below.
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  auto width = [dc](const std::string &s) {
    SIZE size{};
    GetTextExtentPoint32A(dc, s.data(), static_cast<int>(s.size()), &size);
    return static_cast<int>(size.cx);
  };
  std::string fitted;
  size_t start = 0;
  // The <= test lets an empty text, or one that ends in a newline, still produce its last, empty
  // line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start), out, current;
    // A CRLF line ending is kept out of the measuring and is put back after the wrapped line.
    bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.pop_back();
    // The line a word at a time (each with the blanks before it); a word that
    // does not fit beside the others starts a line, and one that fits no
    // line is cut where it must.
    size_t i = 0;
    while (i < line.size()) {
      size_t wordStart = line.find_first_not_of(' ', i);
      // Trailing blanks are kept as they are and are not measured.
      if (wordStart == std::string::npos) {
        current += line.substr(i);
        break;
      }
      size_t wordEnd = line.find(' ', wordStart);
      if (wordEnd == std::string::npos) wordEnd = line.size();
      std::string blanks = line.substr(i, wordStart - i), word = line.substr(wordStart, wordEnd - wordStart);
      // A word moves to a new line only when current already holds something, and the blanks
      // before it are dropped at the break.
      if (!current.empty() && width(current + blanks + word) > room) {
        out += current + "\n";
        current.clear();
        blanks.clear();
      }
      current += blanks;
      for (char c : word) {
        // The first letter of a line always goes in, so each line holds at least one character.
        // With room 100, a word 250 px wide is split into about three pieces.
        if (!current.empty() && width(current + c) > room) {
          out += current + "\n";
          current.clear();
        }
        current += c;
      }
      i = wordEnd;
    }
    // out holds the finished lines and current holds the last, unfinished one.
    fitted += out + current + (cr ? "\r" : "");
    if (end == text.size()) break;
    fitted += '\n';
    start = end + 1;
  }
  SelectObject(dc, old);
  if (font) DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return fitted;
}

int TDialogService::MessageBox(HWND owner, const std::string &text, const std::string &caption,
                               UINT flags) {
  // The fitting happens inside the real service, so a test service that overrides MessageBox sees
  // the caller's text unbroken.
  return RunModal([&] { return ::MessageBoxA(owner, FitMessageText(text).c_str(), caption.c_str(), flags); });
}

bool TDialogService::OpenFile(HWND owner, TOpenDialog &dialog) {
  return RunModal([&] { return RunOpenDialog(owner, dialog); });
}

bool TDialogService::BrowseFolder(HWND owner, TBrowseDirectoryDlg &dialog) {
  return RunModal([&] { return RunBrowseDirectoryDialog(owner, dialog); });
}

bool TDialogService::Input(HWND owner, TInputQuery &query) {
  return RunModal([&] { return RunInputQuery(owner, query); });
}

bool TDialogService::Help(HWND owner, const std::string &file, UINT command, ULONG_PTR data) {
  // Help runs outside RunModal.
  return WinHelpA(owner, file.c_str(), command, data) != FALSE;
}

TDialogService &DialogService() { return *current; }
void SetDialogService(TDialogService *service) { current = service ? service : &realService; }

const char *MsgDlgCaption(TMsgDlgType type) {
  switch (type) {
  case mtWarning: return "Warning";
  case mtError: return "Error";
  case mtInformation: return "Information";
  case mtConfirmation: return "Confirm";
  // mtCustom takes the application's title, or an empty caption when there is no application.
  default: return Application ? Application->Title().c_str() : "";
  }
}

// The help context argument is ignored.
int MessageDlg(const std::string &msg, TMsgDlgType type, unsigned buttons, int) {
  // MB_TASKMODAL makes the box modal to the thread's windows even when there is no active window
  // to own it.
  return DialogService().MessageBox(Application ? Application->ActiveWindow() : nullptr, msg,
                                    MsgDlgCaption(type),
                                    ButtonFlags(buttons) | IconFlags(type) | MB_TASKMODAL);
}

void ShowMessage(const std::string &msg) {
  DialogService().MessageBox(Application ? Application->ActiveWindow() : nullptr, msg,
                             Application ? Application->Title() : std::string(),
                             MB_OK | MB_TASKMODAL);
}
