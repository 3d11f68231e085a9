// The tray agent's entry point: Windows starts it at every logon while the
// lockdown is on.
#include "Application.h"
#include "Main.h"
#include "PolicyStore.h"
#include "Startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  TApplication app(instance);
  app.SetTitle("QVTray");
  HideApplicationWindow();
  try {
    InitPolicyNames();
    if (!CheckUserAtStartup()) return 0;
  } catch (const std::exception &e) {
    app.HandleException(e);
    return 1;
  }

  app.SetTitle("Quorvane");
  TForm1 form;
  app.MainForm = &form;
  // A close request to the application window (as the uninstaller sends it)
  // closes the tray form, which ends the agent.
  app.HookMainWindow([&form](UINT msg, WPARAM, LPARAM) {
    if (msg != WM_CLOSE) return false;
    form.Close();
    return true;
  });
  try {
    form.Create(app.Handle());
  } catch (const std::exception &e) {
    app.HandleException(e);
    return 1;
  }
  // Shown off screen, without taking the keyboard from what the user is doing.
  ShowWindow(form.Handle, SW_SHOWNA);
  app.Run();
  return 0;
}
