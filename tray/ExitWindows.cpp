#include "ExitWindows.h"

#include "Application.h"
#include "LaterCalls.h"

BOOL SystemExitWindows(UINT flags) {
  if (flags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF)) EnableProcessPrivilege(SE_SHUTDOWN_NAME);
  return ExitWindowsEx(flags, 0);
}

TExitWindowsFunc ExitWindowsCall = SystemExitWindows;

UINT LogOffWaitMs = 15000;

namespace {
enum class TSessionEnd { Unheard, Ending, Stopped };
}

void LogOffForGood() {
  if (!ExitWindowsCall(EWX_LOGOFF)) {
    ExitWindowsCall(EWX_SHUTDOWN | EWX_FORCE);
    return;
  }
  // ExitWindowsEx returns before the programs of the session are asked, and
  // one of them answering no stops the log-off without a word to the caller.
  // The application window is asked with the others: WM_ENDSESSION says
  // whether the session ends, and none comes when a program asked before it
  // has said no, so silence until the wait is over counts as no. (Wine ends
  // each program as soon as it has agreed, so there a no from a program
  // asked after the agent finds the agent gone.)
  TSessionEnd heard = TSessionEnd::Unheard;
  HWND window = Application->Handle();
  int hook = Application->HookMainWindow([&heard, window](UINT msg, WPARAM wParam, LPARAM) {
    if (msg != WM_ENDSESSION) return false;
    heard = wParam ? TSessionEnd::Ending : TSessionEnd::Stopped;
    // The message is sent, which wakes no GetMessage: this does.
    PostMessageA(window, WM_NULL, 0, 0);
    return true;
  });
  UINT_PTR timer = SetTimer(nullptr, 0, LogOffWaitMs, nullptr);
  MSG msg;
  while (heard == TSessionEnd::Unheard && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd && msg.wParam == timer) break;
    DispatchMessageA(&msg);
  }
  KillTimer(nullptr, timer);
  Application->UnhookMainWindow(hook);
  if (heard != TSessionEnd::Ending) ExitWindowsCall(EWX_SHUTDOWN | EWX_FORCE);
}
