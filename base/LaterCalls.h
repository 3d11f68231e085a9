#pragma once
// Win32 calls that Windows 95 lacks. The shipped 32-bit programs import only
// what Windows 95 has (scripts/check-imports.sh holds them to that); a newer
// call is looked up here at run time, and each has a Windows 95 path of its
// own for when it is missing.
#include <windows.h>

#include <string>

// name from dll, or nullptr when this system lacks it (or a test pretends so).
FARPROC LaterCall(const char *dll, const char *name);

template <typename F> F LaterCallAs(const char *dll, const char *name) {
  return reinterpret_cast<F>(reinterpret_cast<void *>(LaterCall(dll, name)));
}

// The tests' seam: while set, LaterCall reports name as missing ("*": every
// name), so that the Windows 95 paths run on a newer system too.
void PretendCallMissing(const char *name, bool missing);

// The common controls, by InitCommonControlsEx where there is one, else by
// Windows 95's InitCommonControls (which registers all classes that
// Windows 95 has).
void InitControls(DWORD classes);

// The top-level window that control lies in (GetAncestor GA_ROOT), or a walk
// up the parents.
HWND RootWindow(HWND control);

// The long form of an existing path, every part as the folder lists it
// (GetLongPathNameA, or a FindFirstFile per part); empty when the path does
// not exist. A share name of a UNC path is kept as given.
std::string LongPathName(const std::string &path);

// Copies a cx x cy picture from src at (0,0) to dc at (x,y), leaving dc as it
// was wherever src has the colour transparent (TransparentBlt, or a mask and
// three BitBlts).
void DrawTransparent(HDC dc, int x, int y, int cx, int cy, HDC src, COLORREF transparent);

// Enables a privilege in this process's token; false when it cannot. Windows
// 95 has no tokens (its token calls are stubs that fail), and needs no
// privilege for what the callers do next: they go on either way.
bool EnableProcessPrivilege(const char *name);
