#include "WideShims.h"

#include <string>

namespace {
// name in the ANSI code page; false (with the error set) when a character
// has no ANSI form, since the name would then mean another object.
bool ToAnsi(LPCWSTR name, std::string &out) {
  int n = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out.assign(static_cast<size_t>(n), '\0');
  BOOL lossy = FALSE;
  if (!WideCharToMultiByte(CP_ACP, 0, name, -1, &out[0], n, nullptr, &lossy)) return false;
  if (lossy) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  out.resize(static_cast<size_t>(n - 1));
  return true;
}
} // namespace

extern "C" {
HANDLE WINAPI AnsiCreateSemaphoreW(LPSECURITY_ATTRIBUTES security, LONG initial, LONG maximum,
                                   LPCWSTR name) {
  if (!name) return CreateSemaphoreA(security, initial, maximum, nullptr);
  std::string ansi;
  return ToAnsi(name, ansi) ? CreateSemaphoreA(security, initial, maximum, ansi.c_str()) : nullptr;
}

HMODULE WINAPI AnsiGetModuleHandleW(LPCWSTR name) {
  if (!name) return GetModuleHandleA(nullptr);
  std::string ansi;
  return ToAnsi(name, ansi) ? GetModuleHandleA(ansi.c_str()) : nullptr;
}

HMODULE WINAPI AnsiLoadLibraryW(LPCWSTR name) {
  std::string ansi;
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return ToAnsi(name, ansi) ? LoadLibraryA(ansi.c_str()) : nullptr;
}

#if defined(QV_BIND_WIDE_SHIMS) && defined(__i386__)
// The import slots that the runtime's objects read the three addresses from;
// defined here, they keep the linker from taking kernel32's.
void *AnsiCreateSemaphoreWSlot __asm__("__imp__CreateSemaphoreW@16") =
    reinterpret_cast<void *>(AnsiCreateSemaphoreW);
void *AnsiGetModuleHandleWSlot __asm__("__imp__GetModuleHandleW@4") =
    reinterpret_cast<void *>(AnsiGetModuleHandleW);
void *AnsiLoadLibraryWSlot __asm__("__imp__LoadLibraryW@4") =
    reinterpret_cast<void *>(AnsiLoadLibraryW);
#endif
}
