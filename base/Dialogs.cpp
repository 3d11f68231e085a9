#include "Dialogs.h"

#include "Application.h"
#include "BrowseDirectoryDlg.h"
#include "FileDialogs.h"
#include "InputBox.h"

namespace {
TDialogService realService;
TDialogService *current = &realService;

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
  default: return 0;
  }
}
} // namespace

int TDialogService::MessageBox(HWND owner, const std::string &text, const std::string &caption,
                               UINT flags) {
  return RunModal([&] { return ::MessageBoxA(owner, text.c_str(), caption.c_str(), flags); });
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
  default: return Application ? Application->Title().c_str() : "";
  }
}

int MessageDlg(const std::string &msg, TMsgDlgType type, unsigned buttons, int) {
  return DialogService().MessageBox(Application ? Application->ActiveWindow() : nullptr, msg,
                                    MsgDlgCaption(type),
                                    ButtonFlags(buttons) | IconFlags(type) | MB_TASKMODAL);
}

void ShowMessage(const std::string &msg) {
  DialogService().MessageBox(Application ? Application->ActiveWindow() : nullptr, msg,
                             Application ? Application->Title() : std::string(),
                             MB_OK | MB_TASKMODAL);
}
