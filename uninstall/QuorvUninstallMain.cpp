// The uninstaller's entry point: one dialog, which ends the program when it
// closes.
#include "Application.h"
#include "PolicyStore.h"
#include "Unit1.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  TApplication app(instance);
  try {
    InitPolicyNames();
  } catch (const std::exception &e) {
    app.HandleException(e);
    return 1;
  }
  app.SetTitle("Uninstall Quorvane");
  TForm1 form;
  Form1 = &form;
  app.MainForm = &form;
  try {
    form.Create();
  } catch (const std::exception &e) {
    app.HandleException(e);
    return 1;
  }
  form.Show();
  app.Run();
  return 0;
}
