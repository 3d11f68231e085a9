#pragma once
// Thin wrappers of the standard controls of a form's dialog template. A
// control is attached to its window by id; its events are std::function
// members that the form's message dispatch calls.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

class TForm;

class TControl {
public:
  virtual ~TControl();
  // The control with this id in dialog (the form's own window when omitted);
  // its events are dispatched by form.
  void Attach(TForm &form, int id, HWND dialog = nullptr);
  HWND Handle = nullptr;
  int Id() const { return id_; }

  bool Enabled() const { return IsWindowEnabled(Handle) != FALSE; }
  void SetEnabled(bool enabled) { EnableWindow(Handle, enabled); }
  bool Visible() const { return (GetWindowLongA(Handle, GWL_STYLE) & WS_VISIBLE) != 0; }
  void SetVisible(bool visible) { ShowWindow(Handle, visible ? SW_SHOW : SW_HIDE); }
  std::string Caption() const;
  void SetCaption(const std::string &text);
  void SetFocus() { ::SetFocus(Handle); }

  virtual bool HandleCommand(int code) { return false; }
  virtual bool HandleNotify(NMHDR *hdr, LRESULT &result) { return false; }
  virtual bool HandleDrawItem(DRAWITEMSTRUCT *item) { return false; }
  virtual bool HandleMeasureItem(MEASUREITEMSTRUCT *item) { return false; }

protected:
  TForm *form_ = nullptr;
  int id_ = 0;
};

class TButton : public TControl {
public:
  std::function<void()> OnClick;
  bool HandleCommand(int code) override;
};

// Its click event is raised by a click and also whenever code changes the state.
class TCheckBox : public TControl {
public:
  std::function<void()> OnClick;
  bool Checked() const;
  void SetChecked(bool checked);
  bool HandleCommand(int code) override;
};

class TLabel : public TControl {};

class TEdit : public TControl {
public:
  std::function<void()> OnChange;
  std::string Text() const { return Caption(); }
  void SetText(const std::string &text) { SetCaption(text); }
  bool HandleCommand(int code) override;
};

// A multi-line edit (ES_MULTILINE in the template) that leaves Tab, Enter and
// Esc to its dialog, as a single-line one does: Tab moves on, Enter presses the
// default button and Esc cancels, also when the edit lies on a page. A
// read-only one shows its top when the focus arrives, nothing selected.
class TMemo : public TEdit {
public:
  void Attach(TForm &form, int id, HWND dialog = nullptr);

private:
  static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
};

// A static picture (SS_ICON in the template, SS_NOTIFY for clicks).
class TImage : public TControl {
public:
  ~TImage() override;
  std::function<void()> OnClick;
  // The image takes a copy; the caller keeps its icon.
  void SetIcon(HICON icon);
  HICON Icon() const { return icon_; }
  bool HandleCommand(int code) override;

private:
  HICON icon_ = nullptr;
};

// A raised or lowered frame (SS_OWNERDRAW static in the template).
class TBevel : public TControl {
public:
  enum TBevelStyle { bsLowered, bsRaised };
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle style);
  bool HandleDrawItem(DRAWITEMSTRUCT *item) override;

private:
  TBevelStyle style_ = bsRaised;
};

// A tool button with a picture above its caption (or alone in its middle when
// it has none), each at its own size: a control of its own window
// class (TSpeedButton::ClassName in the template) that never takes the focus
// and is no tab stop, so keys stay where they were. It shows pressed while the
// mouse holds it and clicks (BN_CLICKED, also on BM_CLICK) when released over it.
class TSpeedButton : public TControl {
public:
  static const char ClassName[];
  ~TSpeedButton() override;
  std::function<void()> OnClick;
  void SetGlyph(HICON icon); // the button takes a copy
  bool HandleCommand(int code) override;

private:
  static LRESULT CALLBACK WndProc(HWND, UINT, WPARAM, LPARAM);
  static void Paint(HWND hwnd, HDC dc);
  static const bool registered_;
  HICON glyph_ = nullptr;
};

// A timer of a form: ticks reach OnTimer through the form's message loop.
class TTimer {
public:
  explicit TTimer(TForm &form, UINT interval = 1000);
  ~TTimer();
  std::function<void()> OnTimer;
  UINT Interval() const { return interval_; }
  void SetInterval(UINT ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  void Fire();

private:
  TForm &form_;
  UINT_PTR id_;
  UINT interval_;
  bool enabled_ = false;
};

// An owning list of images of one size.
class TImageList {
public:
  TImageList(int width, int height);
  ~TImageList();
  TImageList(const TImageList &) = delete;
  TImageList &operator=(const TImageList &) = delete;
  HIMAGELIST Handle() const { return handle_; }
  int AddIcon(HICON icon); // the list takes a copy
  // The bitmap resource of the program cut into images of the list's width,
  // maskColor standing for "no picture"; the number of images added.
  int AddBitmapResource(const char *name, COLORREF maskColor);
  int Count() const;
  void Clear();

private:
  HIMAGELIST handle_;
};
