// Start-up benchmark of the console beside an empty Win32 window program,
// for policy files of several sizes. For each size, medians of the rounds:
//   E   the empty window program, from its start until its window shows;
//   T1  the console, from its start until its password prompt shows;
//   B   the bare console (BareConsole.exe), from its start until its prompt
//       shows: the least that the console shows before its prompt (the
//       common controls, a window with the user list and the tabs, drawn,
//       then the prompt) without anything else of the console;
//   H   the password check itself (the hash with the calibrated count),
//       timed here with the same code and the same stored form;
//   T2  from the check's end until every user is listed and the window
//       takes input (the prompt's end to that point, less H);
//   W   the prompt's end to that point, H included: the console does what
//       needs no password while the check runs, so W may be less than H + T2;
// and the console's private bytes at that point, beside the smallest file's;
//   C1  a box ticked once every user is listed, until the file holds it;
//   C2  a second box ticked after that, until the file holds it.
//   qvbench [rounds] [users...]     (default: 5 rounds; 10, 1000, 10000 users)
#include "HVRegistry.h"
#include "PasswordHash.h"
#include "PasswordStore.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "ProcessSupport.h"

#include <commctrl.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {
const char kPassword[] = "bench";

struct TStart {
  double shown = -1;      // E, or the console until every user is listed
  double prompt = 0;      // the console until the prompt shows
  double promptEnd = 0;   // the console until the prompt is gone
  double privateMB = 0;   // the console's private bytes when listed
};

double PrivateMB(HANDLE process) {
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  pmc.cb = sizeof pmc;
  if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&pmc), sizeof pmc))
    return 0;
  SIZE_T bytes = pmc.PrivateUsage ? pmc.PrivateUsage : pmc.PagefileUsage;
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// Times from CreateProcess until ready() holds for a visible window of the
// process. The prompt is watched from a thread of its own: ready() sends
// to the console and waits whenever the console is busy, and the prompt's
// showing and end must not wait with it.
template <class Ready, class Then = void (*)(HWND)>
TStart TimeStart(const std::string &exe, const std::string &caption, Ready ready, Then then = [](HWND) {}) {
  TStart s;
  TProcess p;
  double t0 = Seconds();
  if (!p.Start("\"" + exe + "\"", ProgramFolder())) return s;
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    HWND answered = nullptr;
    while (!done && s.promptEnd == 0) {
      if (!answered)
        for (HWND prompt : FindWindows(p.pi.dwProcessId, "Quorvane Password", "#32770")) {
          s.prompt = Seconds() - t0;
          SendDlgItemMessageA(prompt, 1202, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kPassword));
          PostMessageA(GetDlgItem(prompt, IDOK), BM_CLICK, 0, 0);
          answered = prompt;
          break;
        }
      if (answered && !IsWindow(answered)) s.promptEnd = Seconds() - t0;
      Sleep(1);
    }
  });
  HWND w = nullptr;
  for (;;) {
    auto ws = FindWindows(p.pi.dwProcessId, caption);
    if (!ws.empty() && ready(ws.front())) {
      w = ws.front();
      break;
    }
    if (Seconds() - t0 > 300) break;
    Sleep(1);
  }
  if (w) {
    s.shown = Seconds() - t0;
    s.privateMB = PrivateMB(p.pi.hProcess);
  }
  done = true;
  watcher.join();
  if (w) then(w);
  if (w) PostMessageA(w, WM_CLOSE, 0, 0);
  if (!p.WaitExit(60000)) p.Kill();
  return s;
}

// Seconds of one save of the console's (the file open, one value changed,
// the save that follows every handler that changed the hive); median of rounds.
double TimeSave(int rounds) {
  std::vector<double> saves;
  LoadPolicyFile();
  for (int r = 0; r < rounds + 1; ++r) {
    {
      THVRegistry reg;
      reg.SetRootKey(HKEY_LOCAL_MACHINE);
      reg.OpenKey(UsersKeyName + "\\User00000", true);
      reg.WriteInteger("Round", r);
    }
    double t0 = Seconds();
    bool ok = SavePolicyFile();
    double t = Seconds() - t0;
    if (!ok) {
      UnloadPolicyFile(TPolicyClose::ReadOnly);
      return -1;
    }
    if (r > 0) saves.push_back(t);
  }
  UnloadPolicyFile(TPolicyClose::ReadOnly);
  return Median(saves);
}

// The policy file's last write, or 0 when it is missing.
ULONGLONG FileWriteTime(const std::string &file) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &d)) return 0;
  return (ULONGLONG(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
}

HWND Descendant(HWND w, int id) {
  struct TFind {
    int id;
    HWND found;
  } f{id, nullptr};
  EnumChildWindows(
      w,
      [](HWND c, LPARAM p) CALLBACK -> BOOL {
        auto &f = *reinterpret_cast<TFind *>(p);
        if (GetDlgCtrlID(c) != f.id) return TRUE;
        f.found = c;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.found;
}

// Seconds from the click on box id of the console's window w until the
// policy file is written again; -1 when it is not within a minute.
double TimeClick(HWND w, int id) {
  HWND box = Descendant(w, id);
  if (!box) return -1;
  for (double t0 = Seconds(); !IsWindowEnabled(box); Sleep(1))
    if (Seconds() - t0 > 60) return -1;
  ULONGLONG before = FileWriteTime(PolicyFileName);
  double t0 = Seconds();
  PostMessageA(box, BM_CLICK, 0, 0);
  for (;;) {
    ULONGLONG now = FileWriteTime(PolicyFileName);
    if (now != 0 && now != before) return Seconds() - t0;
    if (Seconds() - t0 > 60) return -1;
    Sleep(1);
  }
}

bool WritePolicyFile(int users, std::string &stored) {
  DeleteFileA(PolicyFileName.c_str());
  LoadPolicyFile();
  {
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    char name[32];
    for (int i = 0; i < users; ++i) {
      std::snprintf(name, sizeof name, "User%05d", i);
      reg.CreateKey(UsersKeyName + "\\" + name);
    }
  }
  stored = MakePasswordHash(kPassword);
  WriteStoredPassword(stored);
  if (UnloadPolicyFile()) return true;
  std::printf("could not write the policy file: %s\n", PolicyErrorText().c_str());
  return false;
}

// Listed, enabled, and its thread back in its message loop.
bool Listed(HWND w, int users) {
  HWND lv = GetDlgItem(w, 1010);
  if (!lv || SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0) != users || !IsWindowEnabled(w)) return false;
  DWORD_PTR r;
  return SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &r) != 0;
}
} // namespace

int main(int argc, char **argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {10, 1000, 10000};
  InitPolicyNames(ProgramFolder() + "qvbench.exe", WindowsDirectory());
  std::printf("rounds: %d (medians; one round before them warms the caches)\n", rounds);
  double baseMB = 0;
  for (int users : sizes) {
    std::string stored;
    if (!WritePolicyFile(users, stored)) return 1;
    std::vector<double> empty, bare, t1, h, t2, w, mb, c1, c2;
    for (int r = 0; r < rounds + 1; ++r) {
      TStart e = TimeStart(ProgramFolder() + "EmptyWindow.exe", "Empty Window", [](HWND) { return true; });
      TStart b = TimeStart(ProgramFolder() + "BareConsole.exe", "Bare Console",
                           [](HWND w) { return Listed(w, 1); });
      // Two boxes of the Win 95 Restrictions page: "Run" and "Find".
      double click1 = -1, click2 = -1;
      TStart c = TimeStart(
          ProgramFolder() + "Quorv.exe", "Quorvane", [users](HWND w) { return Listed(w, users); },
          [&](HWND w) {
            click1 = TimeClick(w, 1141);
            click2 = click1 < 0 ? -1 : TimeClick(w, 1142);
          });
      if (click1 < 0 || click2 < 0) {
        std::printf("a ticked box did not reach the policy file within a minute\n");
        return 1;
      }
      if (e.shown < 0 || b.shown < 0 || c.shown < 0 || c.promptEnd <= 0) {
        std::printf("a program did not show its window\n");
        return 1;
      }
      double hs = Seconds();
      StoredPasswordMatches(stored, kPassword, TPasswordMatch::Whole);
      double check = Seconds() - hs;
      if (r == 0) continue;
      empty.push_back(e.shown);
      bare.push_back(b.prompt);
      t1.push_back(c.prompt);
      h.push_back(check);
      t2.push_back(c.shown - c.promptEnd - check);
      w.push_back(c.shown - c.promptEnd);
      mb.push_back(c.privateMB);
      c1.push_back(click1);
      c2.push_back(click2);
    }
    double me = Median(empty), m1 = Median(t1), mh = Median(h), m2 = Median(t2), mm = Median(mb);
    if (baseMB == 0) baseMB = mm;
    std::printf("users: %d\n", users);
    std::printf("  E  empty window program:          %.3f s\n", me);
    std::printf("  T1 console until the prompt:      %.3f s  T1/E %.2f (target: at most 1.3)\n", m1,
                m1 / me);
    double mbare = Median(bare);
    std::printf("  B  bare console until the prompt: %.3f s  B/E %.2f (list, tabs and prompt only)\n",
                mbare, mbare / me);
    std::printf("  H  password check (apart):        %.3f s\n", mh);
    std::printf("  T2 after the check until listed:  %.3f s  T2/E %.2f (target: at most %s)\n", m2,
                m2 / me, users > 1000 ? "3" : "1.0");
    std::printf("  W  after the prompt until listed:  %.3f s  (the check included)\n", Median(w));
    std::printf("  private bytes: %.1f MB, %.2f times those with %d users (target: at most 3)\n", mm,
                mm / baseMB, sizes.front());
    std::printf("  C1 first box ticked until in the file:  %.3f s%s\n", Median(c1),
                users >= 10000 ? " (target: within 1 s)" : "");
    std::printf("  C2 second box ticked until in the file: %.3f s\n", Median(c2));
    double save = TimeSave(rounds);
    if (save < 0) {
      std::printf("could not save the policy file: %s\n", PolicyErrorText().c_str());
      return 1;
    }
    std::printf("  S  one save of the policy file:   %.1f ms%s\n", save * 1000,
                users == 1000 ? " (target: under 50 ms)" : "");
  }
  return 0;
}
