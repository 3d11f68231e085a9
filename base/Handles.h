#pragma once
// Small owners of system handles: each frees what it holds when it goes,
// also when an exception passes.
#include <windows.h>

#include <string>

// A file search (FindFirstFile): the current entry, Next for the one after.
class TFindFile {
public:
  explicit TFindFile(const std::string &pattern)
      : handle_(FindFirstFileA(pattern.c_str(), &data_)) {}
  ~TFindFile() {
    if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
  }
  TFindFile(const TFindFile &) = delete;
  TFindFile &operator=(const TFindFile &) = delete;

  // False once the search has nothing (more).
  bool Found() const { return handle_ != INVALID_HANDLE_VALUE && found_; }
  const WIN32_FIND_DATAA &Data() const { return data_; }
  const char *Name() const { return data_.cFileName; }
  bool IsFolder() const { return (data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  // "." or "..": the folder itself and its parent.
  bool IsDots() const {
    const char *n = data_.cFileName;
    return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'));
  }
  bool Next() { return (found_ = handle_ != INVALID_HANDLE_VALUE && FindNextFileA(handle_, &data_)); }

private:
  WIN32_FIND_DATAA data_{};
  HANDLE handle_;
  bool found_ = true;
};

// A COM interface pointer: Release when it goes. Put gives the slot that a
// creating call fills.
template <class T> class TComPtr {
public:
  TComPtr() = default;
  ~TComPtr() { Reset(); }
  TComPtr(const TComPtr &) = delete;
  TComPtr &operator=(const TComPtr &) = delete;

  T *operator->() const { return ptr_; }
  T *Get() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  void **Put() {
    Reset();
    return reinterpret_cast<void **>(&ptr_);
  }
  void Reset() {
    if (ptr_) ptr_->Release();
    ptr_ = nullptr;
  }

private:
  T *ptr_ = nullptr;
};

// A GDI object (a font, a brush): DeleteObject when it goes or is replaced.
template <class H> class TGdiObject {
public:
  TGdiObject() = default;
  ~TGdiObject() { Reset(nullptr); }
  TGdiObject(const TGdiObject &) = delete;
  TGdiObject &operator=(const TGdiObject &) = delete;

  H Handle() const { return handle_; }
  void Reset(H handle) {
    if (handle_ && handle_ != handle) DeleteObject(handle_);
    handle_ = handle;
  }

private:
  H handle_ = nullptr;
};
