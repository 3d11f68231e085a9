#pragma once
// TfrmMain: the console's main window, its start-up and its close.
#include "Controls.h"
#include "Form.h"
#include "JustOne.h"
#include "ListView.h"
#include "PageControl.h"

#include <functional>
#include <memory>

class TUser;
class TUsers;

class TfrmMain : public TForm {
public:
  TfrmMain();
  ~TfrmMain() override;

  TBevel Bevel1, Bevel2, bevelOnOff;
  TSpeedButton SpeedButton1, SpeedButton2;
  TImage imgOnOff;
  TLabel lblOnOff, Label2, lblSelection;
  TListView lvUsers;
  TPageControl PageControl1;
  TImageList LargeUsers{32, 32};
  TTimer Timer1{*this, 750};
  HICON imgOn = nullptr, imgOff = nullptr;

  // Page indexes in PageControl1.
  enum { TabSheet1, TabSheet2, TabSheet3, TabSheet5, TabSheet6, TabSheet7 };

  // Start-up steps other windows provide: the console password check (true:
  // go on) and the first-run set-up (true: the first user exists). Absent
  // steps are passed over.
  std::function<bool()> CheckConsolePassword;
  std::function<bool()> FirstRunSetup;

  void FormCreate();
  void FormClose();
  void Exit1Click();
  void HelpTopics1Click();
  void QuorvanePassword1Click();
  void Timer1Timer();
  bool AppHook(UINT msg, WPARAM wParam, LPARAM lParam);
  void RefreshUserList();
  void lvUsersChange();
  void ShowUserSettings();
  void ShowSwitchState();

protected:
  void OnInit() override;
  void OnCreate() override { FormCreate(); }
  void OnClose() override { FormClose(); }
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR &result) override;

private:
  int hook_ = 0;
  bool comInitialized_ = false;
  bool endingSession_ = false;
};

extern TfrmMain *frmMain;
extern TUsers *Users;
extern TUser *CurrentUser;
extern bool Updating;
extern bool QuitRequested;

// True while the pages are being filled or no user is selected: handlers
// that write a user's setting do nothing then.
bool IgnoreChanges();

// Opens the policy file; when the file exists but cannot be read, says so and
// returns false (the file is left exactly as it is).
bool OpenPolicyFileOrSay();
