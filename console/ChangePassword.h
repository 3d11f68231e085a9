#pragma once
// The dialog that changes the console password, and the menu command's routine.
#include "Controls.h"
#include "Form.h"

#include <string>

class TfrmChangePassword : public TForm {
public:
  explicit TfrmChangePassword(TForm *owner);
  ~TfrmChangePassword() override;

  TButton cmdOK, cmdCancel;
  TLabel Label1, Label2, Label3;
  TEdit txtOld, txtNew, txtConfirmNew;
  TLabel Label4, Label5;

  // What the three edits held when the dialog closed with OK (the window is
  // gone by the time ShowModal returns). Every showing starts with them empty.
  std::string OldText, NewText, ConfirmNewText;
  void ClearTexts();

protected:
  void OnInit() override;
  bool OnCommand(int code, int id, HWND control) override;

private:
  void Accept();
};

// Asks for the old password and a new one twice (three tries) and stores the
// new one in the open policy file. True when a new password was stored.
bool ChangeConsolePassword();
