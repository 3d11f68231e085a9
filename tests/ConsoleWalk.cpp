// qvwalk: walks the console as a first user would and leaves a screenshot of
// each step (scripts/run-console.sh runs it under Xvfb). It starts Quorv.exe
// from its own folder on the policy file there is, answers the first start's
// password questions, goes through the welcome wizard when the console shows
// one (typing "Administrator" as the name), selects users, opens every page, the about box and the password
// dialog, and closes the console. Not a test: it reports what it did, and
// what it could not do, one line each.
//   qvwalk [shots folder] [password]
#include "Paths.h"
#include "PolicyStore.h"
#include "PolicyTestSupport.h"
#include "ProcessSupport.h"
#include "ScreenShot.h"
#include "resource.h"

#include <commctrl.h>

#include <cstdio>
#include <string>

namespace {
std::string shots = "C:\\shots";
std::string password = "quorvane";
int shotNumber = 0;

// Drawing is Wine's business in the console's process: give it a moment.
void Settle() { Sleep(700); }

void Shot(const std::string &name) {
  Settle();
  char file[MAX_PATH];
  snprintf(file, sizeof file, "%s\\%02d-%s.bmp", shots.c_str(), ++shotNumber, name.c_str());
  if (SaveScreen(file))
    printf("shot: %s\n", file);
  else
    printf("could not save %s\n", file);
  fflush(stdout);
}

void Say(const std::string &what) {
  printf("%s\n", what.c_str());
  fflush(stdout);
}

bool WaitGone(HWND w, DWORD ms) {
  DWORD t0 = GetTickCount();
  while (IsWindow(w) && IsWindowVisible(w)) {
    if (GetTickCount() - t0 > ms) return false;
    Sleep(50);
  }
  return true;
}

void Click(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void Key(HWND w, WPARAM key) {
  PostMessageA(w, WM_KEYDOWN, key, 1);
  PostMessageA(w, WM_KEYUP, key, 0xC0000001);
}

// The console's password prompt: types the password and presses OK. false
// when the prompt did not come.
bool AnswerPrompt(DWORD pid, const std::string &step, DWORD timeoutMs = 60000) {
  HWND dlg = WaitForWindow(pid, "Quorvane Password", "#32770", timeoutMs);
  if (!dlg) return false;
  Shot(step);
  SendMessageA(GetDlgItem(dlg, IDC_TXTPASSWORD), WM_SETTEXT, 0,
               reinterpret_cast<LPARAM>(password.c_str()));
  Click(dlg, IDOK);
  WaitGone(dlg, 10000);
  return true;
}

// A message box of the console titled "Quorvane": pictured, then OK.
void AnswerNotice(DWORD pid, const std::string &step) {
  HWND box = WaitForWindow(pid, "Quorvane", "#32770", 10000);
  // The main window has that title too: a box is the one with a text of id 65535.
  for (int i = 0; box && !GetDlgItem(box, 0xFFFF) && i < 100; ++i) {
    Sleep(100);
    for (HWND w : FindWindows(pid, "Quorvane", "#32770"))
      if (GetDlgItem(w, 0xFFFF)) box = w;
  }
  if (!box || !GetDlgItem(box, 0xFFFF)) return Say("no notice after the new password");
  Say("notice: " + ChildText(box, 0xFFFF));
  Shot(step);
  Click(box, GetDlgItem(box, IDOK) ? IDOK : IDCANCEL);
  WaitGone(box, 10000);
}

// A button of the window whose caption is one of these, enabled.
HWND FindButton(HWND w, std::initializer_list<const char *> captions) {
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char text[64] = "";
    GetWindowTextA(c, text, sizeof text);
    for (const char *cap : captions)
      if (lstrcmpiA(text, cap) == 0 && IsWindowEnabled(c) && IsWindowVisible(c)) return c;
  }
  return nullptr;
}

// Types the first user's name into every empty edit shown, as the wizard's
// name page asks for one.
void FillEmptyEdits(HWND w) {
  EnumChildWindows(
      w,
      [](HWND c, LPARAM) CALLBACK -> BOOL {
        char cls[16] = "";
        GetClassNameA(c, cls, sizeof cls);
        if (lstrcmpiA(cls, "Edit") == 0 && IsWindowVisible(c) && IsWindowEnabled(c) &&
            !(GetWindowLongA(c, GWL_STYLE) & ES_READONLY) && GetWindowTextLengthA(c) == 0) {
          SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Administrator"));
          Say("typed \"Administrator\"");
        }
        return TRUE;
      },
      0);
}

// A message box of the process open now: pictured and answered; false when none.
bool AnswerAnyMessage(DWORD pid, const std::string &step) {
  for (HWND w : FindWindows(pid, "", "#32770")) {
    if (!GetDlgItem(w, 0xFFFF)) continue;
    Say("message: " + ChildText(w, 0xFFFF));
    Shot(step);
    Click(w, GetDlgItem(w, IDOK) ? IDOK : IDCANCEL);
    WaitGone(w, 10000);
    return true;
  }
  return false;
}

// Pictures each page of the welcome wizard and goes on with Next, then Finish.
void WalkWelcomeWizard(DWORD pid) {
  HWND wizard = WaitForWindow(pid, "Welcome Wizard", "", 5000);
  if (!wizard) return Say("no welcome wizard in this build: the console starts with no users");
  for (int page = 1; page <= 12 && IsWindow(wizard) && IsWindowVisible(wizard); ++page) {
    Shot("welcome-wizard-" + std::to_string(page));
    FillEmptyEdits(wizard);
    HWND next = FindButton(wizard, {"&Next>", "&Next >", "Next >", "&Finish", "Finish"});
    if (!next) break;
    PostMessageA(next, BM_CLICK, 0, 0);
    Settle();
    if (AnswerAnyMessage(pid, "welcome-wizard-message")) break;
  }
  if (IsWindow(wizard) && IsWindowVisible(wizard)) {
    Say("the welcome wizard wants more than Next and Finish here: cancelled");
    PostMessageA(wizard, WM_CLOSE, 0, 0);
    WaitGone(wizard, 10000);
  }
}

// The console's main window once it takes input; nullptr when the console
// closes instead (a cancelled set-up).
HWND MainWindow(TProcess &console) {
  for (int i = 0; i < 600 && !console.WaitExit(0); ++i) {
    for (HWND w : FindWindows(console.pi.dwProcessId, "Quorvane", "#32770"))
      if (GetDlgItem(w, IDC_LVUSERS) && IsWindowEnabled(w)) return w;
    // A message of the start-up (the set-up's, say): pictured, then OK.
    AnswerAnyMessage(console.pi.dwProcessId, "start-up-message");
    Sleep(100);
  }
  return nullptr;
}

int UserCount(HWND main) {
  return static_cast<int>(SendMessageA(GetDlgItem(main, IDC_LVUSERS), LVM_GETITEMCOUNT, 0, 0));
}

void CloseConsole(TProcess &console, HWND main) {
  PostMessageA(main, WM_CLOSE, 0, 0);
  if (!console.WaitExit(30000)) {
    Say("the console did not close: ended");
    console.Kill();
  }
}

// A modal window of the console opened by a menu command: pictured, then Esc.
void ShowCommand(DWORD pid, HWND main, int command, const char *caption, const std::string &step) {
  PostMessageA(main, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  HWND w = WaitForWindow(pid, caption, "#32770", 10000);
  if (!w) return Say(std::string("no window \"") + caption + "\"");
  Shot(step);
  PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
  WaitGone(w, 10000);
}
} // namespace

int main(int argc, char **argv) {
  if (argc > 1) shots = argv[1];
  if (argc > 2) password = argv[2];
  CreateDirectoryA(shots.c_str(), nullptr);
  std::string folder = ProgramFolder();
  std::string console = folder + "Quorv.exe";
  InitPolicyNames(console, WindowsDirectory());
  bool firstStart = GetFileAttributesA(PolicyFileName.c_str()) == INVALID_FILE_ATTRIBUTES;
  Say("policy file: " + PolicyFileName + (firstStart ? " (none yet: a first start)" : ""));

  TProcess p;
  if (!p.Start("\"" + console + "\"", folder)) return Say("Quorv.exe did not start"), 1;
  DWORD pid = p.pi.dwProcessId;
  if (firstStart) {
    if (!AnswerPrompt(pid, "new-password")) return Say("no password prompt"), 1;
    if (!AnswerPrompt(pid, "new-password-again")) return Say("no second password prompt"), 1;
    AnswerNotice(pid, "password-notice");
    WalkWelcomeWizard(pid);
  } else if (!AnswerPrompt(pid, "password")) {
    return Say("no password prompt"), 1;
  }
  HWND main = MainWindow(p);
  if (!main || UserCount(main) == 0) {
    // Nothing to select yet: a user list as the set-up would leave it, then
    // the console once more.
    if (main) {
      Shot("main-window-no-users");
      CloseConsole(p, main);
    } else {
      Say("the console closed after its start-up");
      p.WaitExit(30000);
    }
    MakePolicyFile({"Administrator", "Dorothy Featherstonehaugh"});
    Say("two users put in the policy file; the console starts again");
    CloseHandle(p.pi.hProcess);
    CloseHandle(p.pi.hThread);
    p.pi = PROCESS_INFORMATION{};
    if (!p.Start("\"" + console + "\"", folder)) return Say("Quorv.exe did not start"), 1;
    pid = p.pi.dwProcessId;
    if (!AnswerPrompt(pid, "password")) return Say("no password prompt"), 1;
    // A set-up that was cancelled stored no password: the first start's
    // questions come again.
    if (AnswerPrompt(pid, "new-password-again", 3000)) AnswerNotice(pid, "password-notice");
    main = MainWindow(p);
    if (!main) return Say("no main window"), 1;
  }

  // The first user is selected at the start; the next one by key.
  HWND tabs = GetDlgItem(main, IDC_PAGECONTROL1);
  int pages = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
  Shot("user-page-first-user");
  if (UserCount(main) > 1) {
    Key(GetDlgItem(main, IDC_LVUSERS), VK_RIGHT);
    Shot("user-page-second-user");
  }
  for (int i = 1; i < pages; ++i) {
    Key(tabs, VK_RIGHT);
    Shot("page-" + std::to_string(i + 1));
  }
  ShowCommand(pid, main, IDM_ABOUT, "About Quorvane", "about-box");
  ShowCommand(pid, main, IDM_QUORVANEPASSWORD, "Quorvane Password", "change-password");
  CloseConsole(p, main);
  Say("the console closed; the walk is done");
  return 0;
}
