// A helper for the tray agent's tests, started as a program of its own:
//   TrayHelper listen ANSWER MARKER   a top-level window that records the
//       end-of-session messages in MARKER and answers WM_QUERYENDSESSION with
//       ANSWER (0 refuses the log-off, 1 lets it go ahead)
//   TrayHelper policy on|off NAME...  writes Quorv.pol listing NAME..., and
//       switches the lockdown on or off
//   TrayHelper refused MARKER  an unlisted logon while a program of the
//       session refuses to end: with the lockdown on and only "Ann" listed,
//       starts "TrayHelper listen 0 MARKER", then QVTray.exe from its own
//       folder, and waits for the agent. It never ends with 0 by itself:
//       3 when the listener still runs a minute after the agent has ended
//       (the session goes on), 4 when the agent still runs after two minutes,
//       5 when the listener ended and this program did not, 2 when it could
//       not start them; 0 is the code of the end that Windows forces
//   (copied as quorv.exe, no arguments) stands in for the console: writes
//       console-started.txt beside itself
#include "Lockdown.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "Strings.h"
#include "UserSettings.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {
std::string marker;
int answer = 0;

void Record(const std::string &line) {
  FILE *f = std::fopen(marker.c_str(), "a");
  if (!f) return;
  std::fprintf(f, "%s %lu\n", line.c_str(), GetTickCount());
  std::fclose(f);
}

LRESULT CALLBACK ListenProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
  case WM_QUERYENDSESSION:
    Record(Format("QUERYENDSESSION %ld", static_cast<long>(l)));
    return answer;
  case WM_ENDSESSION:
    Record(Format("ENDSESSION %d", static_cast<int>(w)));
    return 0;
  case WM_DESTROY:
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

int Listen() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = ListenProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QvEndSessionListener";
  RegisterClassA(&wc);
  CreateWindowA(wc.lpszClassName, "End Session Listener", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                wc.hInstance, nullptr);
  Record("READY");
  SetTimer(nullptr, 0, 120000, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER) break;
    DispatchMessageA(&msg);
  }
  return 0;
}

bool StartProgram(const std::string &commandLine, PROCESS_INFORMATION &pi) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  std::string cmd = commandLine;
  return CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != FALSE;
}

bool Running(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

int MakePolicy(bool on, int argc, char **argv);

int RefusedLogOff() {
  char ann[] = "Ann";
  char *names[] = {ann};
  if (MakePolicy(true, 1, names) != 0) return 2;
  PROCESS_INFORMATION listener{}, agent{};
  if (!StartProgram(Format("\"%s\" listen 0 \"%s\"", ProgramPath().c_str(), marker.c_str()), listener))
    return 2;
  // Started first, the listener is asked first: Wine asks the programs in
  // the order of their process numbers, which is the order they started.
  for (DWORD t0 = GetTickCount(); !FileExists(marker); Sleep(20))
    if (GetTickCount() - t0 > 60000 || !Running(listener.hProcess)) return 2;
  if (!StartProgram("\"" + ProgramFolder() + "QVTray.exe\"", agent)) return 2;
  Record("AGENT STARTED");
  if (WaitForSingleObject(agent.hProcess, 120000) != WAIT_OBJECT_0) {
    Record("AGENT STILL RUNNING");
    return 4;
  }
  // A forced end may be a moment behind the agent's own.
  if (WaitForSingleObject(listener.hProcess, 60000) == WAIT_OBJECT_0) {
    Record("LISTENER ENDED, THIS PROGRAM NOT");
    return 5;
  }
  Record("SESSION GOES ON");
  return 3;
}

int MakePolicy(bool on, int argc, char **argv) {
  InitPolicyNames(ProgramPath(), WindowsDirectory());
  DeleteFileA(PolicyFileName.c_str());
  LoadPolicyFile();
  {
    TUsers users;
    for (int i = 0; i < argc; ++i) users.AddUser(argv[i]);
  }
  if (on)
    TurnOn();
  else
    TurnOff();
  return UnloadPolicyFile() ? 0 : 1;
}
} // namespace

int main(int argc, char **argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "listen" && argc > 3) {
    answer = std::atoi(argv[2]);
    marker = argv[3];
    return Listen();
  }
  if (mode == "refused" && argc > 2) {
    marker = argv[2];
    return RefusedLogOff();
  }
  if (mode == "policy" && argc > 2) return MakePolicy(std::string(argv[2]) == "on", argc - 3, argv + 3);
  marker = ProgramFolder() + "console-started.txt";
  Record(ProgramPath());
  return 0;
}
