// Starts the Wine session's desktop process (explorer /desktop, as Wine's
// first window would) and waits until it is ready. Wine gives that start ten
// seconds and then leaves the program without a display driver ("The explorer
// process failed to start."); under the emulated 32-bit Wine a start takes
// longer when many run at once, so scripts/wine32-emu.sh runs this first,
// without such a limit. It makes no window of its own.
#include <windows.h>

#include <cstdio>

int main() {
  char cmd[] = "\"C:\\windows\\system32\\explorer.exe\" /desktop";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, "C:\\windows", &si,
                      &pi)) {
    std::fprintf(stderr, "SessionStart: explorer /desktop did not start (error %lu)\n", GetLastError());
    return 1;
  }
  DWORD r = WaitForInputIdle(pi.hProcess, 15 * 60 * 1000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (r != 0) {
    std::fprintf(stderr, "SessionStart: explorer /desktop was not ready after 15 minutes (%lu)\n", r);
    return 1;
  }
  return 0;
}
