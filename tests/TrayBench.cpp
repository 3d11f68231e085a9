// Start-up benchmark of the tray agent, beside an empty Win32 window program:
// the time from start until the agent's icon is in the notification area for
// a listed user among N users, and until the notice is on the screen for an
// unlisted one. Prints the medians and their ratios to the empty program's.
// The logon name is the host's $USER (bench-tray.sh sets it).
//   qvtraybench [users] [rounds]
#include "HVRegistry.h"
#include "Lockdown.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "ProcessSupport.h"
#include "TraySupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {
bool WaitFor(const std::function<bool()> &pred, double seconds) {
  double t0 = Seconds();
  while (!pred()) {
    if (Seconds() - t0 > seconds) return false;
    Sleep(1);
  }
  return true;
}

// A policy file of users names, the logon name among them when listed; the lockdown on.
bool MakePolicyFile(int users, const std::string &logonName, bool listed) {
  DeleteFileA(PolicyFileName.c_str());
  LoadPolicyFile();
  {
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    char name[32];
    for (int i = 0; i < users - (listed ? 1 : 0); ++i) {
      std::snprintf(name, sizeof name, "User%04d", i);
      reg.CreateKey(UsersKeyName + "\\" + name);
    }
    if (listed) reg.CreateKey(UsersKeyName + "\\" + logonName);
  }
  TurnOn();
  if (!UnloadPolicyFile()) {
    std::printf("could not write the policy file: %s\n", PolicyErrorText().c_str());
    return false;
  }
  return true;
}

// Seconds from CreateProcess until ready() holds; then end() finishes the run.
double TimeRun(const std::string &exe, const std::function<bool(TProcess &)> &ready,
               const std::function<void(TProcess &)> &end) {
  TProcess p;
  double t0 = Seconds();
  if (!p.Start("\"" + exe + "\"", ProgramFolder())) return -1;
  if (!WaitFor([&] { return ready(p); }, 60)) return -1;
  double t = Seconds() - t0;
  end(p);
  if (!p.WaitExit(30000)) return -1;
  return t;
}

bool HasWindow(TProcess &p, const char *caption) { return !FindWindows(p.pi.dwProcessId, caption).empty(); }

} // namespace

int main(int argc, char **argv) {
  int users = argc > 1 ? std::atoi(argv[1]) : 1000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  InitPolicyNames(ProgramFolder() + "qvtraybench.exe", WindowsDirectory());
  char buf[256] = "";
  DWORD size = 255;
  if (!GetUserNameA(buf, &size) || !*buf) {
    std::printf("no logon name: set USER\n");
    return 1;
  }
  std::string logonName = buf;
  std::string tray = ProgramFolder() + "QVTray.exe";

  auto closeEmpty = [](TProcess &p) {
    for (HWND w : FindWindows(p.pi.dwProcessId, "Empty Window")) PostMessageA(w, WM_CLOSE, 0, 0);
  };
  auto closeTray = [](TProcess &p) {
    for (HWND w : FindWindows(p.pi.dwProcessId, "QuorvTray", "#32770", false)) PostMessageA(w, WM_CLOSE, 0, 0);
    WaitFor([] { return StandaloneTrayIcons() == 0; }, 10);
  };
  // The notice would end in a log-off: the run is ended before.
  auto endNotice = [](TProcess &p) { p.Kill(); };

  std::vector<double> empty, icon, notice;
  for (bool listed : {true, false}) {
    if (!MakePolicyFile(users, logonName, listed)) return 1;
    for (int r = 0; r < rounds + 1; ++r) {
      double e = TimeRun(ProgramFolder() + "EmptyWindow.exe", [](TProcess &p) { return HasWindow(p, "Empty Window"); },
                         closeEmpty);
      double t = listed ? TimeRun(tray, [](TProcess &) { return StandaloneTrayIcons() > 0; }, closeTray)
                        : TimeRun(tray, [](TProcess &p) { return HasWindow(p, "Quorvane Security"); }, endNotice);
      if (e < 0 || t < 0) {
        std::printf("a program did not show what was awaited (%s user)\n", listed ? "listed" : "unlisted");
        return 1;
      }
      if (r == 0) continue; // the first round warms the caches
      empty.push_back(e);
      (listed ? icon : notice).push_back(t);
    }
  }
  double me = Median(empty), mi = Median(icon), mn = Median(notice);
  std::printf("users: %d, rounds: %d, logon name: %s\n", users, rounds, logonName.c_str());
  std::printf("empty Win32 window program, start to window: %.3f s (median)\n", me);
  std::printf("tray agent, listed user, start to tray icon:  %.3f s (median), ratio %.2f\n", mi, mi / me);
  std::printf("tray agent, unlisted user, start to notice:   %.3f s (median), ratio %.2f\n", mn, mn / me);
  std::printf("target: ratio at most 1.5\n");
  return 0;
}
