#pragma once
// The calls of shell32, ole32, comdlg32 and mpr, which every Windows has.
// Their DLLs load on a first call here, not at start: under Wine loading
// them costs a good part of a program's start-up, and no program needs them
// before its first window is up. Unlike LaterCall (base/LaterCalls.h) nothing
// here has a second path: where a DLL or a function of it cannot be loaded,
// the call fails as the real one reports a failure, with the load's error as
// the last error. The programs import none of these DLLs; call them only
// through Deferred::.
#include <windows.h>
#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <winnetwk.h>

namespace Deferred {
// shell32.dll
LPITEMIDLIST WINAPI SHBrowseForFolderA(LPBROWSEINFOA info);
int WINAPI SHFileOperationA(LPSHFILEOPSTRUCTA op); // the load's error code
DWORD_PTR WINAPI SHGetFileInfoA(LPCSTR path, DWORD attributes, SHFILEINFOA *info, UINT size,
                                UINT flags);
HRESULT WINAPI SHGetMalloc(IMalloc **malloc);
BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path);
HRESULT WINAPI SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST *list);
BOOL WINAPI Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data);
// SE_ERR_DLLNOTFOUND when shell32 cannot be loaded.
HINSTANCE WINAPI ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                               LPCSTR directory, INT show);

// ole32.dll
HRESULT WINAPI CoInitialize(LPVOID reserved);
void WINAPI CoUninitialize();
HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                                LPVOID *object);

// comdlg32.dll
BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn);

// mpr.dll
DWORD WINAPI WNetGetConnectionA(LPCSTR localName, LPSTR remoteName, LPDWORD length);

// The tests' seam: while set, every call above fails as it does where its DLL
// is missing (ERROR_MOD_NOT_FOUND), loaded already or not.
void PretendDllsMissing(bool missing);
} // namespace Deferred
