#include "Main.h"

#include "Application.h"
#include "DeferredCalls.h"
#include "Dialogs.h"
#include "ExitWindows.h"
#include "HVRegistry.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "resource.h"
#include "Startup.h"
#include "Strings.h"
#include "SystemErrors.h"
#include "UserSettings.h"

#include <exception>
#include <memory>

TForm1 *Form1 = nullptr;

namespace {
const char kCaption[] = "Quorvane";
// The name the next Windows logon prompt offers.
const char kLogonKey[] = "\\Network\\Logon";
const char kLogonName[] = "username";

const char kConsoleFile[] = "quorv.exe";
const char kConsoleNotStarted[] = "Quorvane Settings could not be started from \"%s\": %s";
const char kNoPasswordDialog[] =
    "Windows did not open its Change Password dialog here%s.\n\nTo change your Windows password, "
    "open Control Panel and choose Passwords.";

// Windows 95's dialog for changing the logon password lives in mpr.dll; later
// systems lack it, and some have a stub that returns at once and shows nothing.
// Whether the dialog appeared is seen from the windows this thread created
// during the call.
int windowsCreated = 0;
LRESULT CALLBACK CountCreations(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) ++windowsCreated;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

using TPwdChangePassword = DWORD(WINAPI *)(LPCSTR, HWND, DWORD, LPVOID);

// true when the dialog was shown; otherwise why not in reason.
bool ShowChangePasswordDialog(HWND owner, std::string &reason) {
  HMODULE mpr = LoadLibraryA("mpr.dll");
  auto change = mpr ? reinterpret_cast<TPwdChangePassword>(
                          reinterpret_cast<void *>(GetProcAddress(mpr, "PwdChangePasswordA")))
                    : nullptr;
  if (!change) {
    reason = " (this version of Windows does not have it)";
    if (mpr) FreeLibrary(mpr);
    return false;
  }
  windowsCreated = 0;
  HHOOK hook = SetWindowsHookExA(WH_CBT, CountCreations, nullptr, GetCurrentThreadId());
  DWORD rc = change(nullptr, owner, 0, nullptr);
  if (hook) UnhookWindowsHookEx(hook);
  FreeLibrary(mpr);
  if (!hook || windowsCreated > 0) return true;
  reason = rc ? Format(" (error %lu)", rc) : std::string();
  return false;
}
} // namespace

TForm1::TForm1() : TForm(IDD_TRAYFORM) { Form1 = this; }

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

std::string TForm1::ConsolePath() {
  return ProgramFolder() + kConsoleFile;
}

void TForm1::OnInit() {
  SetWindowPos(Handle, nullptr, 207, 108, 154, 53, SWP_NOZORDER | SWP_NOACTIVATE);

  // The icon is added first, with neither picture nor tip; the tip follows.
  TrayIcon1.SetActive(true);
  TrayIcon1.SetShowDesigning(false);
  TrayIcon1.Icon().LoadFromResource(Application->Instance(), IDI_QVTRAY, 16);
  TrayIcon1.SetToolTip("Quorvane");
  TrayIcon1.OnClick = [this](TTrayIcon &) { TrayIcon1Click(); };
  TrayIcon1.PopupMenu = &PopupMenu1;

  auto item = [this](const char *name, const char *caption, void (TForm1::*handler)()) {
    TMenuItem &i = PopupMenu1.Add(std::make_unique<TMenuItem>(caption));
    i.Name = name;
    if (handler) i.OnClick = [this, handler](TMenuItem &) { (this->*handler)(); };
    return &i;
  };
  N1 = item("N1", "-", nullptr);
  Main1 = item("Main1", "Quorvane Settings", &TForm1::Main1Click);
  Logoff1 = item("Logoff1", "Log Off User", &TForm1::Logoff1Click);
  ChangePassword1 = item("ChangePassword1", "Change User Password", &TForm1::ChangePassword1Click);
  Close1 = item("Close1", "Close", &TForm1::Close1Click);
  Close1->Visible = false;
}

void TForm1::FormCreate() {
  RECT r{};
  GetWindowRect(Handle, &r);
  // Off every screen: the message loop shows the form there.
  SetWindowPos(Handle, nullptr, -5000, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindowAsync(Handle, SW_HIDE);

  TPolicyFile file; // the agent only reads: never committed
  TUsers users;
  for (int i = 0; i < users.Count(); ++i) {
    auto item = std::make_unique<TMenuItem>(users.Items(i).Name);
    item->Checked = SameUserName(item->Caption, CurrentUserName);
    item->OnClick = [this](TMenuItem &sender) { UserItemClick(sender); };
    // Each goes above the one before: the menu lists the users last first.
    PopupMenu1.Insert(0, std::move(item));
  }
}

void TForm1::TrayIcon1Click() {
  POINT p{};
  GetCursorPos(&p);
  SetForegroundWindow(Application->Handle());
  Application->ProcessMessages();
  PopupMenu1.Popup(p.x, p.y);
}

void TForm1::UserItemClick(TMenuItem &sender) {
  std::string name = sender.Caption;
  std::exception_ptr failure;
  try {
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey(kLogonKey, true);
    reg.WriteString(kLogonName, name);
  } catch (...) {
    failure = std::current_exception();
  }
  // The log-off comes whether or not the name could be stored.
  Logoff1Click();
  if (failure) std::rethrow_exception(failure);
}

void TForm1::Logoff1Click() {
  ExitWindowsCall(EWX_LOGOFF);
  Application->Terminate();
}

void TForm1::ChangePassword1Click() {
  RECT r{};
  GetWindowRect(Handle, &r);
  int left = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 3;
  SetWindowPos(Handle, nullptr, left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  std::string reason;
  if (!ShowChangePasswordDialog(Handle, reason))
    DialogService().MessageBox(Handle, Format(kNoPasswordDialog, reason.c_str()), kCaption,
                               MB_OK | MB_ICONWARNING);
}

void TForm1::Main1Click() {
  std::string path = ConsolePath();
  auto rc = reinterpret_cast<INT_PTR>(
      Deferred::ShellExecuteA(nullptr, nullptr, path.c_str(), nullptr, nullptr, SW_SHOW));
  if (rc <= 32)
    DialogService().MessageBox(nullptr,
                               Format(kConsoleNotStarted, path.c_str(), ShellExecuteMessage(rc).c_str()),
                               kCaption, MB_OK | MB_ICONERROR);
}

void TForm1::Close1Click() { Close(); }
