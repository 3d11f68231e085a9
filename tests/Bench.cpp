// Start-up benchmark of the console: a policy file with N users, the time
// from start until the main window lists them all, beside the time an empty
// Win32 window program takes to show its window. Prints both and the ratio.
// The console's time includes the password prompt, answered at once; the time
// the prompt stayed on the screen (its closing, then the hash check) is also
// shown apart.
//   qvbench [users] [rounds]
#include "HVRegistry.h"
#include "PasswordHash.h"
#include "PasswordStore.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "ProcessSupport.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
const char kPassword[] = "bench";

// Seconds from CreateProcess until ready() holds for a visible window of the process.
template <class Ready>
double TimeStart(const std::string &exe, const std::string &caption, Ready ready,
                 double *promptTime = nullptr) {
  TProcess p;
  double t0 = Seconds();
  if (!p.Start("\"" + exe + "\"", ProgramFolder())) return -1;
  HWND w = nullptr, answered = nullptr;
  double shownAt = 0;
  if (promptTime) *promptTime = 0;
  for (;;) {
    for (HWND prompt : FindWindows(p.pi.dwProcessId, "Quorvane Password", "#32770"))
      if (prompt != answered) {
        shownAt = Seconds();
        SendDlgItemMessageA(prompt, 1202, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kPassword));
        PostMessageA(GetDlgItem(prompt, IDOK), BM_CLICK, 0, 0);
        answered = prompt;
      }
    if (answered && shownAt > 0 && !IsWindow(answered) && promptTime) {
      *promptTime = Seconds() - shownAt;
      shownAt = 0;
    }
    auto ws = FindWindows(p.pi.dwProcessId, caption);
    if (!ws.empty() && ready(ws.front())) {
      w = ws.front();
      break;
    }
    if (Seconds() - t0 > 120) return -1;
    Sleep(1);
  }
  double t = Seconds() - t0;
  PostMessageA(w, WM_CLOSE, 0, 0);
  p.WaitExit(30000);
  return t;
}

} // namespace

int main(int argc, char **argv) {
  int users = argc > 1 ? std::atoi(argv[1]) : 1000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  InitPolicyNames(ProgramFolder() + "qvbench.exe", WindowsDirectory());
  DeleteFileA(PolicyFileName.c_str());
  LoadPolicyFile();
  {
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    char name[32];
    for (int i = 0; i < users; ++i) {
      std::snprintf(name, sizeof name, "User%04d", i);
      reg.CreateKey(UsersKeyName + "\\" + name);
    }
  }
  WriteStoredPassword(MakePasswordHash(kPassword));
  if (!UnloadPolicyFile()) {
    std::printf("could not write the policy file: %s\n", PolicyErrorText().c_str());
    return 1;
  }
  std::vector<double> empty, console, prompt;
  for (int r = 0; r < rounds + 1; ++r) {
    double e = TimeStart(ProgramFolder() + "EmptyWindow.exe", "Empty Window", [](HWND) { return true; });
    double pt = 0;
    double c = TimeStart(ProgramFolder() + "Quorv.exe", "Quorvane", [users](HWND w) {
      HWND lv = GetDlgItem(w, 1010);
      return lv && SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0) == users;
    }, &pt);
    if (e < 0 || c < 0) {
      std::printf("a program did not show its window\n");
      return 1;
    }
    if (r > 0) { // the first round warms the caches
      empty.push_back(e);
      console.push_back(c);
      prompt.push_back(pt);
    }
  }
  double me = Median(empty), mc = Median(console);
  std::printf("users: %d, rounds: %d\n", users, rounds);
  std::printf("empty Win32 window program: %.3f s (median)\n", me);
  std::printf("console listing all users:  %.3f s (median)\n", mc);
  double mp = Median(prompt);
  std::printf("of which the password prompt: %.3f s (median, from its showing to its end)\n", mp);
  std::printf("ratio: %.2f (target: at most 2); without the prompt: %.2f\n", mc / me, (mc - mp) / me);
  return 0;
}
