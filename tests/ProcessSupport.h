#pragma once
// Starting the built programs and finding their windows from a test.
#include "Paths.h"
#include "Patience.h"

#include <windows.h>

#include <string>
#include <vector>

struct TProcess {
  PROCESS_INFORMATION pi{};
  bool Start(const std::string &commandLine, const std::string &folder = std::string());
  // true when the process ended within ms; its exit code in code.
  bool WaitExit(DWORD ms, DWORD *code = nullptr);
  void Kill();
  ~TProcess();
};

// Top-level windows of process pid (0: any) with this caption and class (empty: any).
std::vector<HWND> FindWindows(DWORD pid, const std::string &caption, const std::string &cls = "",
                              bool visibleOnly = true);
// Waits for the first such window; nullptr after timeoutMs.
HWND WaitForWindow(DWORD pid, const std::string &caption, const std::string &cls, DWORD timeoutMs);
// The top-level windows of process pid with their captions, classes and
// children's texts, for a failure's message.
std::string WindowsOf(DWORD pid);
// A steady clock in seconds, and the median of timings taken with it.
double Seconds();
double Median(std::vector<double> v);

// Clicks a wizard's Next of another process, page by page as the administrator
// does, until its Finish is enabled; false when it is not after timeoutMs.
bool NextUntilFinish(HWND next, HWND finish, DWORD timeoutMs = 30000);

// The text of a window's child with this id (a message box's text is id 65535).
std::string ChildText(HWND window, int id);
