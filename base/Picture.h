#pragma once
// TPicture: an icon, bitmap or metafile loaded from a file, the kind chosen by
// the file's extension; TPictureImage: a static control that shows one.
#include "Controls.h"
#include "Exceptions.h"

#include <windows.h>

#include <string>

// A file that the picture loader cannot read as the kind its extension names.
class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

class TPicture {
public:
  enum TKind { pkNone, pkIcon, pkBitmap, pkMetafile };
  TPicture() = default;
  ~TPicture() { Clear(); }
  TPicture(const TPicture &) = delete;
  TPicture &operator=(const TPicture &) = delete;

  // .ico, .bmp, .wmf or .emf (any case). A missing file raises EInOutError,
  // an unreadable one or another extension EInvalidGraphic; the picture held
  // before then stays.
  void LoadFromFile(const std::string &fileName);
  void Clear();
  bool Empty() const { return kind_ == pkNone; }
  TKind Kind() const { return kind_; }
  HICON Icon() const { return icon_; }
  // At the rectangle's top left in its own size (a metafile fills the rectangle).
  void Draw(HDC dc, const RECT &rect) const;

private:
  TKind kind_ = pkNone;
  HICON icon_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HENHMETAFILE metafile_ = nullptr;
};

// A picture on a form (SS_OWNERDRAW | SS_NOTIFY static in the template).
class TPictureImage : public TControl {
public:
  ~TPictureImage() override;
  void Attach(TForm &form, int id, HWND dialog = nullptr);
  TPicture Picture;
  // After a change of Picture: draws it again.
  void Changed() { InvalidateRect(Handle, nullptr, TRUE); }
  std::function<void()> OnClick, OnDblClick;
  // Any mouse button going down or up over the picture.
  std::function<void()> OnMouseDown, OnMouseUp;
  bool HandleCommand(int code) override;
  bool HandleDrawItem(DRAWITEMSTRUCT *item) override;

private:
  static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  bool hooked_ = false;
  enum { kNone, kSingle, kDouble };
  int pressed_ = kNone; // the left button went down over the picture
};
