// The console's entry point.
#include "Application.h"
#include "Dialogs.h"
#include "JustOne.h"
#include "LaterCalls.h"
#include "Main.h"
#include "Password.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "WelcomeWizard.h"

#include <commctrl.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  InitControls(ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES);
  std::string refusal;
  try {
    InitPolicyNames();
  } catch (const std::exception &e) {
    refusal = e.what();
  }
  // A second console on the same policy file ends before it shows anything
  // or opens the file, whatever its program file is called: two consoles on
  // one file would each save over the other's changes.
  TJustOne32 justOne(PolicyFileName);
  if (refusal.empty() && justOne.AnotherRunning()) return 0;

  TApplication app(instance);
  app.SetTitle("Quorvane");
  if (!refusal.empty()) {
    app.MessageBox(refusal, app.Title(), MB_OK | MB_ICONERROR);
    return 1;
  }
  app.HelpFile = "quorv.hlp";
  TfrmMain form;
  app.MainForm = &form;
  form.CheckConsolePassword = CheckConsolePassword;
  form.FirstRunSetup = FirstRunSetup;
  try {
    form.Create();
  } catch (const std::exception &e) {
    app.HandleException(e);
  } catch (const EAbort &) {
    // Closed while the password prompt or the welcome wizard was up: the
    // close has done all there was to do.
  }
  if (form.Handle) app.Run();
  return 0;
}
