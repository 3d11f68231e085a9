#pragma once
// TForm: a window built from a dialog template of the program's .rc. The
// static dialog procedure stores `this` and calls the virtual handlers; the
// commands and notifications of attached controls reach the controls' events.
// Every handler runs inside a guard: an exception ends in the default error box.
#include <windows.h>

#include <functional>
#include <map>
#include <string>

class TControl;
class TTimer;

class TForm {
public:
  // templateId: the dialog resource; owner: the form whose window owns this one.
  explicit TForm(int templateId, TForm *owner = nullptr);
  virtual ~TForm();
  TForm(const TForm &) = delete;
  TForm &operator=(const TForm &) = delete;

  HWND Handle = nullptr;
  TForm *Owner() const { return owner_; }

  // Modeless: creates the window (hidden unless the template says WS_VISIBLE),
  // then runs OnCreate. parent overrides the owner's window.
  void Create(HWND parent = nullptr);
  // Modal: runs until ModalResult is set or the form is closed; returns it.
  int ShowModal();
  void Show();
  void Hide();
  // Runs OnClose once, then ends the window (modal: with mrCancel unless a
  // result was set). Closing the application's main form ends the application.
  void Close();
  bool Closed() const { return closed_; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result);

  std::string Caption() const;
  void SetCaption(const std::string &caption);
  bool Visible() const { return Handle && IsWindowVisible(Handle); }
  void SetEnabled(bool enabled) { EnableWindow(Handle, enabled); }
  // The client area in pixels, the window's centre kept: a dialog unit of
  // 1.5 x 1.625 px cannot give every size a form is designed for.
  void SetClientSize(int width, int height);

  // Controls, timers and menu items whose messages this form dispatches.
  void RegisterControl(int id, TControl *control) { controls_[id] = control; }
  void UnregisterControl(int id) { controls_.erase(id); }
  void RegisterTimer(UINT_PTR id, TTimer *timer) { timers_[id] = timer; }
  void UnregisterTimer(UINT_PTR id) { timers_.erase(id); }
  void OnMenu(int id, std::function<void()> handler) { menu_[id] = std::move(handler); }
  // Messages of a child dialog (a page) go to this form's controls instead.
  void SetEventTarget(TForm *target) { eventTarget_ = target; }

  // Context help: F1 on a control (or the title bar's help button, then a
  // click on it) asks Windows Help for the nearest context: the control's own
  // (the template's help id), then HelpContextOf, then the form's; as a
  // pop-up on a form with that button, as a topic elsewhere. No context at
  // all opens the help file's contents.
  int HelpContext = 0;
  // A control's own context (Wine leaves a template's help ids unset).
  void SetHelpContext(HWND control, int context) { helpContexts_[control] = context; }

protected:
  // WM_INITDIALOG: attach the controls. Then OnCreate: the form's FormCreate.
  virtual void OnInit() {}
  virtual void OnCreate() {}
  virtual void OnClose() {}
  // Anything not handled by a control or menu item; true when handled.
  virtual bool OnCommand(int code, int id, HWND control) { return false; }
  virtual bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR &result) { return false; }
  // The context of a control that has none of its own (that of the page it
  // lies on, say); 0 passes on to the form's.
  virtual int HelpContextOf(HWND item) const { return 0; }

  bool modal_ = false;

private:
  static INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);
  INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  bool DispatchCommand(int code, int id, HWND control);
  bool DispatchNotify(NMHDR *hdr, LRESULT &result);
  bool DispatchItem(UINT msg, WPARAM wParam, LPARAM lParam);
  void Destroy();
  void ContextHelp(const HELPINFO *info);

  int templateId_;
  TForm *owner_;
  TForm *eventTarget_ = nullptr;
  bool closed_ = false;
  int modalResult_ = mrNoneValue;
  static constexpr int mrNoneValue = 0;
  std::map<int, TControl *> controls_;
  std::map<UINT_PTR, TTimer *> timers_;
  std::map<int, std::function<void()>> menu_;
  std::map<HWND, int> helpContexts_;
};
