#include "CloseRunning.h"

#include "Application.h"

namespace {
struct TSearch {
  const char *title;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTitled(HWND w, LPARAM lp) {
  auto *s = reinterpret_cast<TSearch *>(lp);
  char text[64] = "";
  GetWindowTextA(w, text, sizeof text);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (lstrcmpA(text, s->title) == 0 && pid != GetCurrentProcessId()) s->found.push_back(w);
  return TRUE;
}

// FindWindow would give only the first of them, and the first "Quorvane"
// may be a hidden application window of either program.
void CloseTitled(const char *title, bool trayForm, std::vector<TClosingProgram> &programs) {
  TSearch s{title, {}};
  EnumWindows(CollectTitled, reinterpret_cast<LPARAM>(&s));
  for (HWND w : s.found) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    PostMessageA(w, WM_CANCELMODE, 0, 0);
    PostMessageA(w, WM_CLOSE, 0, 0);
    bool known = false;
    for (TClosingProgram &p : programs)
      if (p.processId == pid) {
        p.trayAgent = p.trayAgent || trayForm;
        known = true;
      }
    if (!known) programs.push_back({pid, trayForm});
  }
  if (Application) Application->ProcessMessages();
}
} // namespace

void CloseRunningConsole(std::vector<TClosingProgram> &programs) {
  CloseTitled("Quorvane", false, programs);
}

void CloseRunningTrayAgent(std::vector<TClosingProgram> &programs) {
  CloseTitled("QuorvTray", true, programs);
}

std::vector<TClosingProgram> WaitForPrograms(const std::vector<TClosingProgram> &programs,
                                             DWORD timeoutMs) {
  std::vector<TClosingProgram> running;
  std::vector<HANDLE> handles;
  for (const TClosingProgram &p : programs) {
    // A process that cannot be opened any more has ended.
    if (HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, p.processId)) {
      running.push_back(p);
      handles.push_back(h);
    }
  }
  DWORD start = GetTickCount();
  while (!handles.empty()) {
    for (size_t i = handles.size(); i-- > 0;)
      if (WaitForSingleObject(handles[i], 0) == WAIT_OBJECT_0) {
        CloseHandle(handles[i]);
        handles.erase(handles.begin() + static_cast<long>(i));
        running.erase(running.begin() + static_cast<long>(i));
      }
    DWORD spent = GetTickCount() - start;
    if (handles.empty() || spent >= timeoutMs) break;
    // Short waits, with this program's own messages run between them, so
    // that its window stays drawn while the others close.
    DWORD slice = timeoutMs - spent < 50 ? timeoutMs - spent : 50;
    WaitForMultipleObjects(static_cast<DWORD>(handles.size() < MAXIMUM_WAIT_OBJECTS
                                                  ? handles.size()
                                                  : MAXIMUM_WAIT_OBJECTS),
                           handles.data(), FALSE, slice);
    if (Application) Application->ProcessMessages();
  }
  for (HANDLE h : handles) CloseHandle(h);
  return running;
}

std::string StillRunningText(const std::vector<TClosingProgram> &running) {
  bool console = false, tray = false;
  for (const TClosingProgram &p : running) (p.trayAgent ? tray : console) = true;
  std::string what = console && tray ? "The Quorvane console and the tray agent are"
                     : tray          ? "The Quorvane tray agent is"
                                     : "The Quorvane console is";
  return what + " still running and did not close when asked. Close " +
         (console && tray ? "them" : "it") +
         ", then click \"Uninstall Quorvane\" again. Nothing has been removed.";
}
