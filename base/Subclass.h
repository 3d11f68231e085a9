#pragma once
// Subclassing a window: the common controls' SetWindowSubclass family where
// the system has it (common controls 6, Windows XP), else a chain of our own
// behind the window procedure (SetWindowLong GWL_WNDPROC), which behaves the
// same: the newest subclass sees a message first, DefSubclass passes it to
// the next one and last to the window's own procedure, and a subclass may
// remove itself while it handles a message. Every window is subclassed by
// one of the two for its whole life.
#include <windows.h>

#include <commctrl.h>

bool SubclassWindow(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data);
bool UnsubclassWindow(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id);
// From inside a SUBCLASSPROC: the message to the next one in the chain.
LRESULT DefSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
