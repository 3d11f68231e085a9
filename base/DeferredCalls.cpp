/*
 * Each Deferred:: wrapper looks up its real function on its first call through Find and keeps the
 * result, the address or the error, in a function-local static, so the lookup runs once per
 * function for the whole run. Every call then goes through Usable. Usable gives back the typed
 * pointer, or sets the last error and returns null when the lookup failed or pretendMissing is
 * set. The wrapper then either forwards its arguments or returns the value that the real function
 * returns on failure, clearing out-parameters first.
 */
#include "DeferredCalls.h"

#include <atomic>

namespace {
// Read on every call, not at lookup, so setting it also hides functions that were found already.
// It is atomic so that a setting made on one thread is read without a race by calls on others.
std::atomic<bool> pretendMissing{false};

// One function as its first call found it, or why it was not found.
struct TFound {
  // Null when either the DLL or the name was not found.
  FARPROC proc;
  // ERROR_SUCCESS when proc was found, and never zero otherwise, so Usable always has an error to
  // set.
  DWORD error;
};

TFound Find(const char *dll, const char *name) {
  // GetModuleHandleA comes first, so a DLL already in the process is not loaded a second time.
  HMODULE module = GetModuleHandleA(dll);
  if (!module) module = LoadLibraryA(dll); // kept for the run, as an import would be
  // With no module, GetLastError below still holds LoadLibraryA's error.
  FARPROC proc = module ? GetProcAddress(module, name) : nullptr;
  DWORD error = proc ? ERROR_SUCCESS : GetLastError();
  // A zero error would turn the failures below into successes.
  return {proc, proc || error ? error : ERROR_PROC_NOT_FOUND};
}

// The function of type F (the real declaration's, calling convention
// included), or null with the last error saying why not.
template <typename F> F Usable(const TFound &found) {
  // Read once, so the check and the error set below agree even if the switch changes between them.
  bool missing = pretendMissing;
  // The cast goes through void * because FARPROC and F are unrelated function pointer types.
  if (found.proc && !missing) return reinterpret_cast<F>(reinterpret_cast<void *>(found.proc));
  // The switch wins over a stored error, so a real failure is also reported as ERROR_MOD_NOT_FOUND
  // while it is set.
  SetLastError(missing ? ERROR_MOD_NOT_FOUND : found.error);
  return nullptr;
}

// Usable always leaves an error for this.
HRESULT LastErrorResult() { return HRESULT_FROM_WIN32(GetLastError()); }
} // namespace

namespace Deferred {
LPITEMIDLIST WINAPI SHBrowseForFolderA(LPBROWSEINFOA info) {
  // A function-local static is initialised exactly once, even when first calls run at the same
  // time. A failed lookup is kept as well and is never retried.
  static const TFound found = Find("shell32.dll", "SHBrowseForFolderA");
  auto call = Usable<decltype(&::SHBrowseForFolderA)>(found);
  // A null list is SHBrowseForFolderA's own failure value, and the last error left by Usable tells
  // why.
  return call ? call(info) : nullptr;
}

int WINAPI SHFileOperationA(LPSHFILEOPSTRUCTA op) {
  static const TFound found = Find("shell32.dll", "SHFileOperationA");
  auto call = Usable<decltype(&::SHFileOperationA)>(found);
  // The real call returns nonzero on failure; the load's error is never zero, so it serves as that
  // code.
  return call ? call(op) : static_cast<int>(GetLastError());
}

DWORD_PTR WINAPI SHGetFileInfoA(LPCSTR path, DWORD attributes, SHFILEINFOA *info, UINT size,
                                UINT flags) {
  static const TFound found = Find("shell32.dll", "SHGetFileInfoA");
  auto call = Usable<decltype(&::SHGetFileInfoA)>(found);
  // Zero is the real function's failure value.
  return call ? call(path, attributes, info, size, flags) : 0;
}

HRESULT WINAPI SHGetMalloc(IMalloc **malloc) {
  static const TFound found = Find("shell32.dll", "SHGetMalloc");
  auto call = Usable<decltype(&::SHGetMalloc)>(found);
  if (call) return call(malloc);
  // Cleared so that the caller never reads an uninitialised pointer after the failure.
  if (malloc) *malloc = nullptr;
  // ERROR_MOD_NOT_FOUND (126, 0x7E) becomes 0x8007007E.
  return LastErrorResult();
}

BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path) {
  static const TFound found = Find("shell32.dll", "SHGetPathFromIDListA");
  auto call = Usable<decltype(&::SHGetPathFromIDListA)>(found);
  if (call) return call(list, path);
  // The buffer is left holding an empty string, so a caller that ignores the FALSE still reads a
  // terminated string.
  if (path) path[0] = '\0';
  return FALSE;
}

HRESULT WINAPI SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST *list) {
  static const TFound found = Find("shell32.dll", "SHGetSpecialFolderLocation");
  auto call = Usable<decltype(&::SHGetSpecialFolderLocation)>(found);
  if (call) return call(owner, folder, list);
  if (list) *list = nullptr;
  return LastErrorResult();
}

BOOL WINAPI Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
  static const TFound found = Find("shell32.dll", "Shell_NotifyIconA");
  auto call = Usable<decltype(&::Shell_NotifyIconA)>(found);
  return call ? call(message, data) : FALSE;
}

HINSTANCE WINAPI ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                               LPCSTR directory, INT show) {
  static const TFound found = Find("shell32.dll", "ShellExecuteA");
  auto call = Usable<decltype(&::ShellExecuteA)>(found);
  if (call) return call(owner, verb, file, parameters, directory, show);
  // ShellExecuteA reports failure as a value not above 32 cast to HINSTANCE, and
  // SE_ERR_DLLNOTFOUND is one such value.
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_DLLNOTFOUND));
}

HRESULT WINAPI CoInitialize(LPVOID reserved) {
  static const TFound found = Find("ole32.dll", "CoInitialize");
  auto call = Usable<decltype(&::CoInitialize)>(found);
  return call ? call(reserved) : LastErrorResult();
}

// Only a CoInitialize that succeeded asks for this, and ole32 was there then.
void WINAPI CoUninitialize() {
  static const TFound found = Find("ole32.dll", "CoUninitialize");
  auto call = Usable<decltype(&::CoUninitialize)>(found);
  // When the switch is set after a CoInitialize that succeeded, this call is skipped.
  if (call) call();
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                                LPVOID *object) {
  static const TFound found = Find("ole32.dll", "CoCreateInstance");
  auto call = Usable<decltype(&::CoCreateInstance)>(found);
  if (call) return call(clsid, outer, context, iid, object);
  if (object) *object = nullptr;
  return LastErrorResult();
}

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn) {
  static const TFound found = Find("comdlg32.dll", "GetOpenFileNameA");
  auto call = Usable<decltype(&::GetOpenFileNameA)>(found);
  return call ? call(ofn) : FALSE;
}

DWORD WINAPI WNetGetConnectionA(LPCSTR localName, LPSTR remoteName, LPDWORD length) {
  static const TFound found = Find("mpr.dll", "WNetGetConnectionA");
  auto call = Usable<decltype(&::WNetGetConnectionA)>(found);
  // The WNet functions return the error code itself, so the load's error is returned directly.
  return call ? call(localName, remoteName, length) : GetLastError();
}

// Takes effect on the next call of every wrapper. Clearing it makes found functions usable again,
// because lookups are never redone.
void PretendDllsMissing(bool missing) { pretendMissing = missing; }
} // namespace Deferred
