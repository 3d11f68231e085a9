#pragma once
// Asking the running console and tray agent to close before anything of
// theirs is removed. A console that outlived the uninstall would save its own
// copy of the policy file over the removals, so the uninstaller waits for
// both to end.
#include <windows.h>

#include <string>
#include <vector>

// A program asked to close: its process and whether it runs the tray agent's
// program file.
struct TClosingProgram {
  DWORD processId;
  bool trayAgent;
};

// Post WM_CANCELMODE and WM_CLOSE to every top-level window titled "Quorvane"
// (the console's main window and the hidden application windows of the
// console and the tray agent, which share that title) and to every window
// titled "QuorvTray" (the tray agent's form), then let this program's own
// messages run. Only windows of processes that run Quorv.exe or QVTray.exe
// count (a folder window of Explorer may bear the title too); windows of this
// process are left alone. Each program asked is added to programs once.
void CloseRunningConsole(std::vector<TClosingProgram> &programs);
void CloseRunningTrayAgent(std::vector<TClosingProgram> &programs);

// Waits, this program's messages running meanwhile, until every program has
// ended or timeoutMs has passed; the programs still running.
std::vector<TClosingProgram> WaitForPrograms(const std::vector<TClosingProgram> &programs,
                                             DWORD timeoutMs);

// The sentence that names what is still running.
std::string StillRunningText(const std::vector<TClosingProgram> &running);
