#pragma once
// A watcher of this process's dialogs for tests that run shell operations.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Watches this process's dialogs while a shell operation runs: answers the
// shell's "Confirm file overwrite" with the given button and cancels any
// other dialog, so that no test is ever left waiting. Dialogs already shown
// when it starts (a test's own windows) are left alone.
class TShellDialogWatcher {
public:
  explicit TShellDialogWatcher(int overwriteAnswer = IDCANCEL) : answer_(overwriteAnswer) {
    Search s{GetCurrentProcessId(), nullptr, &before_, {}};
    EnumWindows(Find, reinterpret_cast<LPARAM>(&s));
    before_ = s.all;
    thread_ = std::thread([this] { Run(); });
  }
  ~TShellDialogWatcher() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::string> Captions() {
    std::lock_guard<std::mutex> lock(mutex_);
    return captions_;
  }

private:
  struct Search {
    DWORD pid;
    HWND found;
    const std::vector<HWND> *skip;
    std::vector<HWND> all;
  };
  static BOOL CALLBACK Find(HWND w, LPARAM lp) {
    auto *s = reinterpret_cast<Search *>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char cls[32] = "";
    GetClassNameA(w, cls, sizeof cls);
    if (pid == s->pid && IsWindowVisible(w) && std::string(cls) == "#32770") {
      s->all.push_back(w);
      for (HWND known : *s->skip)
        if (known == w) return TRUE;
      if (!s->found) s->found = w;
    }
    return TRUE;
  }
  void Run() {
    HWND last = nullptr;
    while (!stop_) {
      Search s{GetCurrentProcessId(), nullptr, &before_, {}};
      EnumWindows(Find, reinterpret_cast<LPARAM>(&s));
      if (s.found && s.found != last) {
        char caption[256] = "";
        GetWindowTextA(s.found, caption, sizeof caption);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          captions_.push_back(caption);
        }
        int id = std::string(caption) == "Confirm file overwrite" ? answer_ : IDCANCEL;
        PostMessageA(s.found, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(s.found, id)));
        last = s.found;
      }
      Sleep(50);
    }
  }
  int answer_;
  std::vector<HWND> before_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> captions_;
  std::thread thread_;
};

