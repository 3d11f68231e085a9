#pragma once
// TForm1: the tray agent's lasting window for a listed user. It stays off
// screen; the user sees its tray icon and the icon's menu: every listed user
// (the logged-on one ticked), "Quorvane Settings", "Log Off User" and "Change
// User Password".
#include "Form.h"
#include "PopupMenu.h"
#include "TrayIcon.h"

class TForm1 : public TForm {
public:
  TForm1();
  ~TForm1() override;

  TTrayIcon TrayIcon1;
  TPopupMenu PopupMenu1;
  // Owned by PopupMenu1.
  TMenuItem *Main1 = nullptr, *Logoff1 = nullptr, *ChangePassword1 = nullptr, *Close1 = nullptr,
            *N1 = nullptr;

  void TrayIcon1Click();
  void FormCreate();
  void Close1Click();
  void Logoff1Click();
  void ChangePassword1Click();
  void Main1Click();
  // The user items' click: that user is offered at the next logon.
  void UserItemClick(TMenuItem &sender);

  // The console's program file: quorv.exe beside this program.
  static std::string ConsolePath();

protected:
  void OnInit() override;
  void OnCreate() override { FormCreate(); }
};

extern TForm1 *Form1;
