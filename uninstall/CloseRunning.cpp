#include "CloseRunning.h"

#include "Application.h"
#include "Strings.h"

#include <tlhelp32.h>

#include <map>

namespace {
const char kConsoleFile[] = "Quorv.exe";
const char kTrayFile[] = "QVTray.exe";

// The program file name (no folder) of every running process; Windows 95
// gives whole paths, later systems bare names. Empty when the list cannot
// be had.
std::map<DWORD, std::string> ProgramFiles() {
  std::map<DWORD, std::string> files;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return files;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    files[entry.th32ProcessID] = ExtractFileName(entry.szExeFile);
  CloseHandle(snapshot);
  return files;
}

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
// may be a hidden application window of either program, or a window of
// another program altogether (on Windows 95, Explorer captions the window of
// the folder C:\Quorvane so): a window counts only when its process runs the
// console's or the tray agent's program file.
void CloseTitled(const char *title, std::vector<TClosingProgram> &programs) {
  TSearch s{title, {}};
  EnumWindows(CollectTitled, reinterpret_cast<LPARAM>(&s));
  std::map<DWORD, std::string> files = ProgramFiles();
  for (HWND w : s.found) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    auto file = files.find(pid);
    // Without the process list the caption alone has to do: a console that
    // was not asked would save its copy over the removals.
    bool tray = false;
    if (!files.empty()) {
      if (file == files.end()) continue;
      tray = SameText(file->second, kTrayFile);
      if (!tray && !SameText(file->second, kConsoleFile)) continue;
    } else {
      tray = lstrcmpA(title, "QuorvTray") == 0;
    }
    PostMessageA(w, WM_CANCELMODE, 0, 0);
    PostMessageA(w, WM_CLOSE, 0, 0);
    bool known = false;
    for (TClosingProgram &p : programs)
      if (p.processId == pid) known = true;
    if (!known) programs.push_back({pid, tray});
  }
  if (Application) Application->ProcessMessages();
}
} // namespace

void CloseRunningConsole(std::vector<TClosingProgram> &programs) {
  CloseTitled("Quorvane", programs);
}

void CloseRunningTrayAgent(std::vector<TClosingProgram> &programs) {
  CloseTitled("QuorvTray", programs);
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
