#pragma once
// Stand-ins for three wide-character calls of the compiler's runtime (its
// thread locks, its unwinder, its locale and random helpers) that Windows 95
// has only as stubs that fail: each passes the call on to the ANSI function.
// The 32-bit programs bind the runtime's imports of the three to these
// (WideShims.cpp is linked into each of them), so that they import none of
// the three.
#include <windows.h>

extern "C" {
HANDLE WINAPI AnsiCreateSemaphoreW(LPSECURITY_ATTRIBUTES security, LONG initial, LONG maximum,
                                   LPCWSTR name);
HMODULE WINAPI AnsiGetModuleHandleW(LPCWSTR name);
HMODULE WINAPI AnsiLoadLibraryW(LPCWSTR name);
}
