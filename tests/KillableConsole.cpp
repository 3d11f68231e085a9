// The console itself, built for tests only with one thing more: it ends at the
// step of creating a user that QV_KILL_AT names, by TerminateProcess, as a kill
// at that moment would. The product has only the hook; no switch of its own.
#define WinMain ConsoleWinMain
#include "../console/QuorvMain.cpp"
#undef WinMain

#include "UserSettings.h"

extern "C" int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  char at[64] = "";
  if (GetEnvironmentVariableA("QV_KILL_AT", at, sizeof at)) {
    std::string step = at;
    UserCreationStep = [step](const char *reached) {
      if (step == reached) TerminateProcess(GetCurrentProcess(), 9);
    };
  }
  return ConsoleWinMain(instance, previous, commandLine, show);
}
