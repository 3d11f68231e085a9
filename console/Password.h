#pragma once
// The console password prompt of the start-up, and the start-up's password step.
#include "Controls.h"
#include "Form.h"

#include <functional>
#include <memory>
#include <string>

class TPolicyFile;

class TfrmPassword : public TForm {
public:
  explicit TfrmPassword(TForm *owner);
  ~TfrmPassword() override;

  TLabel Label1;
  TEdit txtPassword;
  TButton Button1, Button2;
  TLabel Label2, Label3;

  // The window is built afresh at every showing; these carry its state from
  // one showing to the next. Text is what txtPassword holds: what was typed
  // when the dialog last closed with OK, and what the box shows when it opens.
  char PasswordChar = 0; // txtPassword's mask character; 0 masks with the edit's own
  std::string Prompt = "Enter the Quorvane password:";
  std::string Text;
  void ClearText();

  void FormCreate();

protected:
  void OnInit() override;
  void OnCreate() override { FormCreate(); }
  bool OnCommand(int code, int id, HWND control) override;

private:
  void Accept();
};

// The start-up's password step: asks for the console password (three tries),
// or, when none is set, for a new one and its repetition (three attempts),
// opening and closing the policy file around the read and the write. True
// when the console may go on. A policy file that exists but cannot be read
// fails the step without writing anything (the start-up then reports the
// file); any other failure is reported here and fails the step.
bool CheckConsolePassword();
// After a step that went on without writing, the policy file still open as
// the step read it, for the start-up to go on with instead of loading it
// again; otherwise (and once taken) nullptr.
std::unique_ptr<TPolicyFile> TakeCheckedPolicyFile();

// Start-up work that needs no password, done while a typed password is
// checked: the check takes a quarter of a second on purpose, on a thread of
// its own meanwhile. Taken (and cleared) by the first check; what it fails to
// do is left for the start-up to do again, which then meets the failure.
extern std::function<void()> WhilePasswordIsChecked;
