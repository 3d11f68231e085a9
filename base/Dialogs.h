#pragma once
// Message boxes and the typed message dialogs ("Warning", "Information",
// "Confirm", "Error"). Every one goes through the replaceable TDialogService, so
// that a test can answer them and read what they said.
#include <windows.h>

#include <string>

class TBrowseDirectoryDlg;
class TOpenDialog;
struct TInputQuery;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons, combinable.
enum : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
constexpr unsigned mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr unsigned mbYesNo = mbYes | mbNo;
constexpr unsigned mbOKCancel = mbOK | mbCancel;

// Modal results; the same numbers as the Win32 IDOK...IDNO.
enum : int { mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrYes = IDYES, mrNo = IDNO };

class TDialogService {
public:
  virtual ~TDialogService() = default;
  // A Win32 message box: flags are MB_* values, the result an ID* value.
  virtual int MessageBox(HWND owner, const std::string &text, const std::string &caption,
                         UINT flags);
  // The open-file dialog (FileDialogs.h): true when a file was chosen.
  virtual bool OpenFile(HWND owner, TOpenDialog &dialog);
  // The folder-browse dialog (BrowseDirectoryDlg.h): true when a folder was chosen.
  virtual bool BrowseFolder(HWND owner, TBrowseDirectoryDlg &dialog);
  // The input box (InputBox.h): true when it was closed with OK.
  virtual bool Input(HWND owner, TInputQuery &query);
  // Windows Help (WinHelp) on file: command is a HELP_* value, data its
  // argument (a context number, say).
  virtual bool Help(HWND owner, const std::string &file, UINT command, ULONG_PTR data);
};

// A message box is as wide as its longest line or word: text broken into lines
// (at blanks where it can, inside a word where it must) that leave the box
// within the screen. The real service shows every text this way.
std::string FitMessageText(const std::string &text);

// The service in use; SetDialogService(nullptr) restores the real one.
TDialogService &DialogService();
void SetDialogService(TDialogService *service);

// The caption a typed dialog carries: "Warning", "Error", "Information", "Confirm".
const char *MsgDlgCaption(TMsgDlgType type);
int MessageDlg(const std::string &msg, TMsgDlgType type, unsigned buttons, int helpContext = 0);
// A plain notice captioned with the application's title.
void ShowMessage(const std::string &msg);
