#pragma once
// An icon picture that owns its handle: assigning a new handle destroys the
// one held before, and the destructor destroys the last one. Controls that
// show the picture take copies, so the owner can let it go at any time.
#include <windows.h>

class TIcon {
public:
  TIcon() = default;
  ~TIcon() { Release(); }
  TIcon(const TIcon &) = delete;
  TIcon &operator=(const TIcon &) = delete;

  HICON Handle() const { return handle_; }
  // Takes ownership of icon (may be null) and frees the picture held before.
  void SetHandle(HICON icon) {
    if (icon == handle_) return;
    Release();
    handle_ = icon;
  }
  bool Empty() const { return handle_ == nullptr; }
  // A copy of other's picture (other keeps its own).
  void Assign(const TIcon &other) {
    if (&other != this) SetHandle(other.handle_ ? CopyIcon(other.handle_) : nullptr);
  }
  // The picture of icon resource id at size x size pixels; false, and the
  // picture unchanged, when it cannot be loaded.
  bool LoadFromResource(HINSTANCE instance, int id, int size) {
    HICON icon = static_cast<HICON>(
        LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    if (!icon) return false;
    SetHandle(icon);
    return true;
  }
  // Gives the handle to the caller, who must destroy it; the icon is empty afterwards.
  HICON ReleaseHandle() {
    HICON h = handle_;
    handle_ = nullptr;
    return h;
  }

private:
  void Release() {
    if (handle_) DestroyIcon(handle_);
    handle_ = nullptr;
  }
  HICON handle_ = nullptr;
};
