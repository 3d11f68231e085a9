/*
 * TForm ties a Win32 dialog to an object. Create or ShowModal passes this as the creation
 * parameter, and DialogProc stores it in DWLP_USER at WM_INITDIALOG and reads it back for every
 * later message. HandleMessage sends commands, notifications, owner-draw, timer and help messages
 * to the registered controls, timers and menu handlers, or to the event target's when one is set.
 * Each message runs under GuardCallback, and the outermost handler's end calls
 * Application->EventDone. Close runs OnClose once, then ends a modal form with EndDialog, or
 * destroys a modeless one and ends the application when it is the main form.
 */
#include "Form.h"

#include "Application.h"
#include "CallbackGuard.h"
#include "Controls.h"

#include <stdexcept>

TForm::TForm(int templateId, TForm *owner) : templateId_(templateId), owner_(owner) {}

TForm::~TForm() { Destroy(); }

void TForm::Destroy() {
  if (Handle) {
    HWND h = Handle;
    if (Application) Application->RemoveModeless(h);
    // With DWLP_USER cleared, messages that arrive while the window is destroyed find no form, and
    // DialogProc returns FALSE for them.
    SetWindowLongPtrA(h, DWLP_USER, 0);
    Handle = nullptr;
    // A modal dialog is ended by EndDialog and is never destroyed here.
    if (!modal_) DestroyWindow(h);
  }
}

void TForm::Create(HWND parent) {
  modal_ = false;
  // The order is parent, then the owner form's window, then no owner.
  HWND p = parent ? parent : (owner_ ? owner_->Handle : nullptr);
  Handle = CreateDialogParamA(Application->Instance(), MAKEINTRESOURCEA(templateId_), p, DialogProc,
                              reinterpret_cast<LPARAM>(this));
  if (!Handle) throw std::runtime_error("A window could not be created.");
  // Only top-level windows are added as modeless; a child page is not.
  if (!(GetWindowLongA(Handle, GWL_STYLE) & WS_CHILD)) Application->AddModeless(Handle);
  // WM_INITDIALOG has already run OnInit, so the controls are attached. For a modal form,
  // HandleMessage calls OnCreate instead.
  OnCreate();
}

int TForm::ShowModal() {
  modal_ = true;
  closed_ = false;
  modalResult_ = 0;
  // Falls back to the active window when the owner form has no window.
  HWND owner = owner_ && owner_->Handle ? owner_->Handle : Application->ActiveWindow();
  // A dialog whose owner closed went with it: Handle goes in any case.
  struct TForget {
    HWND &handle;
    ~TForget() { handle = nullptr; }
  } forget{Handle};
  INT_PTR r = RunModal([&] {
    return DialogBoxParamA(Application->Instance(), MAKEINTRESOURCEA(templateId_), owner,
                           DialogProc, reinterpret_cast<LPARAM>(this));
  });
  // r is the EndDialog result, or -1 when the dialog could not be created.
  return static_cast<int>(r);
}

void TForm::Show() {
  ShowWindow(Handle, SW_SHOW);
  UpdateWindow(Handle);
}

void TForm::Hide() { ShowWindow(Handle, SW_HIDE); }

void TForm::SetModalResult(int result) {
  modalResult_ = result;
  // Zero (mrNone) is stored but does not end the dialog.
  if (modal_ && Handle && result != 0) EndDialog(Handle, result);
}

void TForm::Close() {
  // closed_ limits OnClose to one run; only ShowModal resets it.
  if (closed_ || !Handle) return;
  closed_ = true;
  OnClose();
  if (modal_) {
    // IDCANCEL (mrCancel) is used when no result was set.
    if (Handle) EndDialog(Handle, modalResult_ ? modalResult_ : IDCANCEL);
    return;
  }
  // Read before Destroy changes anything.
  bool isMain = Application && Application->MainForm == this;
  Destroy();
  if (isMain) Application->Terminate();
}

std::string TForm::Caption() const {
  char buf[512] = "";
  GetWindowTextA(Handle, buf, sizeof buf);
  return buf;
}

void TForm::SetClientSize(int width, int height) {
  RECT client, window;
  GetClientRect(Handle, &client);
  GetWindowRect(Handle, &window);
  // A client rectangle always starts at 0,0, so right and bottom are the size.
  int dx = width - client.right, dy = height - client.bottom;
  if (!dx && !dy) return;
  // A child's rectangle counts from its parent's client area.
  HWND parent = (GetWindowLongA(Handle, GWL_STYLE) & WS_CHILD) ? GetParent(Handle) : nullptr;
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT *>(&window), 2);
  // Half of each change goes to each side, so the centre stays. For example, widening from 300 to
  // 310 moves left by 5 px and adds 10 to the width.
  SetWindowPos(Handle, nullptr, window.left - dx / 2, window.top - dy / 2,
               window.right - window.left + dx, window.bottom - window.top + dy,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetCaption(const std::string &caption) { SetWindowTextA(Handle, caption.c_str()); }

INT_PTR CALLBACK TForm::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TForm *form;
  if (msg == WM_INITDIALOG) {
    form = reinterpret_cast<TForm *>(lParam);
    // Handle is set here, before any handler runs, because a modal form's window is known to the
    // form no other way.
    form->Handle = hwnd;
    SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(form));
  } else {
    form = reinterpret_cast<TForm *>(GetWindowLongPtrA(hwnd, DWLP_USER));
  }
  // Messages before WM_INITDIALOG, or after Destroy cleared DWLP_USER, find no form.
  if (!form) return FALSE;
  // Handlers nest when one opens a dialog or box; only the outermost one's
  // end counts as the end of an event, and what it changed is made to last
  // before its error, if any, is shown.
  static int depth = 0;
  struct TDepth {
    TDepth() { ++depth; }
    ~TDepth() { --depth; }
  };
  // The value returned when the handler throws. For WM_INITDIALOG it is TRUE, so the dialog still
  // sets its default focus.
  INT_PTR failed = msg == WM_INITDIALOG ? TRUE : FALSE;
  return GuardCallback(failed, [&]() -> INT_PTR {
    INT_PTR result;
    try {
      TDepth inHandler;
      result = form->HandleMessage(msg, wParam, lParam);
    } catch (...) {
      // depth is already back down here, because TDepth ended with the try block.
      if (depth == 0 && Application) Application->EventDone();
      throw;
    }
    if (depth == 0 && Application) Application->EventDone();
    return result;
  });
}

INT_PTR TForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  // OnMessage sees every message first and can take it over completely.
  if (OnMessage(msg, wParam, lParam, result)) return result;
  switch (msg) {
  case WM_INITDIALOG:
    OnInit();
    // A modal form never goes through Create, so OnCreate follows OnInit here.
    if (modal_) OnCreate();
    return TRUE;
  case WM_COMMAND:
    return DispatchCommand(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam));
  case WM_NOTIFY: {
    LRESULT r = 0;
    if (DispatchNotify(reinterpret_cast<NMHDR *>(lParam), r)) {
      // A dialog procedure returns a notification's result through DWLP_MSGRESULT, not through its
      // return value.
      SetWindowLongPtrA(Handle, DWLP_MSGRESULT, r);
      return TRUE;
    }
    return FALSE;
  }
  case WM_DRAWITEM:
  case WM_MEASUREITEM:
    return DispatchItem(msg, wParam, lParam);
  case WM_TIMER: {
    TForm *t = eventTarget_ ? eventTarget_ : this;
    auto it = t->timers_.find(wParam);
    // An unregistered timer is left to default handling.
    if (it == t->timers_.end()) return FALSE;
    it->second->Fire();
    return TRUE;
  }
  case WM_CLOSE:
    Close();
    return TRUE;
  case WM_HELP: {
    // A page's controls ask the form the page lies on.
    TForm *t = eventTarget_ ? eventTarget_ : this;
    t->ContextHelp(reinterpret_cast<const HELPINFO *>(lParam));
    SetWindowLongPtrA(Handle, DWLP_MSGRESULT, TRUE);
    return TRUE;
  }
  }
  return FALSE;
}

void TForm::ContextHelp(const HELPINFO *info) {
  if (!Application) return;
  int context = 0;
  // The order is the template's help id, then SetHelpContext's, then HelpContextOf's, then
  // HelpContext.
  if (info && info->iContextType == HELPINFO_WINDOW) {
    HWND item = static_cast<HWND>(info->hItemHandle);
    context = static_cast<int>(info->dwContextId);
    auto own = helpContexts_.find(item);
    if (!context && own != helpContexts_.end()) context = own->second;
    if (!context) context = HelpContextOf(item);
  }
  if (!context) context = HelpContext;
  if (!context) {
    Application->HelpCommand(HELP_CONTENTS, 0);
    return;
  }
  bool popup = (GetWindowLongA(Handle, GWL_EXSTYLE) & WS_EX_CONTEXTHELP) != 0;
  Application->HelpCommand(popup ? HELP_CONTEXTPOPUP : HELP_CONTEXT, static_cast<ULONG_PTR>(context));
}

bool TForm::DispatchCommand(int code, int id, HWND control) {
  TForm *t = eventTarget_ ? eventTarget_ : this;
  // Control commands carry the control's window; menu and accelerator commands carry none.
  if (control) {
    auto it = t->controls_.find(id);
    if (it != t->controls_.end() && it->second->HandleCommand(code)) return true;
  } else {
    auto m = t->menu_.find(id);
    if (m != t->menu_.end()) {
      auto handler = m->second;
      handler();
      return true;
    }
  }
  if (t->OnCommand(code, id, control)) return true;
  // Esc and the close box of a dialog arrive as IDCANCEL.
  if (id == IDCANCEL && !control && t == this) {
    Close();
    return true;
  }
  return false;
}

bool TForm::DispatchNotify(NMHDR *hdr, LRESULT &result) {
  TForm *t = eventTarget_ ? eventTarget_ : this;
  auto it = t->controls_.find(static_cast<int>(hdr->idFrom));
  return it != t->controls_.end() && it->second->HandleNotify(hdr, result);
}

bool TForm::DispatchItem(UINT msg, WPARAM wParam, LPARAM lParam) {
  TForm *t = eventTarget_ ? eventTarget_ : this;
  auto it = t->controls_.find(static_cast<int>(wParam));
  if (it == t->controls_.end()) return false;
  if (msg == WM_DRAWITEM) return it->second->HandleDrawItem(reinterpret_cast<DRAWITEMSTRUCT *>(lParam));
  return it->second->HandleMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT *>(lParam));
}
