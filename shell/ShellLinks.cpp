#include "ShellLinks.h"

#include "DeferredCalls.h"
#include "Handles.h"
#include "SystemErrors.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

namespace {
// {00021401-0000-0000-C000-000000000046}, {000214EE-...}, {0000010B-...}
const CLSID kShellLink = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kIShellLinkA = {0x000214EE, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kIPersistFile = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

const HRESULT kPathTooLong = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

// A path of at most MAX_PATH - 1 characters in wide characters; false when it
// does not fit (the conversion then leaves no terminated string).
bool WidePath(const std::string &path, WCHAR (&wide)[MAX_PATH]) {
  if (path.size() >= MAX_PATH) return false;
  return MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH) > 0;
}

// A drive path "X:\..." or a network path "\\server\...". A link whose
// stored path could not be read back gives something else.
bool IsAbsolute(const std::string &path) {
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') return true;
  return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
}

// The short (8.3) form of path. The shell link's own short-path request is
// not honoured everywhere, so every platform goes through this one call. A
// path that no longer exists has no short form and is kept as it is.
bool ShortForm(const std::string &path, std::string &shortPath) {
  char buf[MAX_PATH];
  DWORD n = GetShortPathNameA(path.c_str(), buf, MAX_PATH);
  if (n == 0) {
    shortPath = path;
    return true;
  }
  if (n >= MAX_PATH) return false;
  shortPath.assign(buf, n);
  return true;
}
} // namespace

HRESULT CreateShortcutFile(const std::string &target, const std::string &linkFile,
                           const std::string &description, const std::string &iconFile) {
  if (target.size() >= MAX_PATH || iconFile.size() >= MAX_PATH) return kPathTooLong;
  WCHAR wide[MAX_PATH];
  if (!WidePath(linkFile, wide)) return kPathTooLong;

  TComPtr<IShellLinkA> link;
  HRESULT hr = Deferred::CoCreateInstance(kShellLink, nullptr, CLSCTX_INPROC_SERVER, kIShellLinkA, link.Put());
  if (FAILED(hr)) return hr;
  link->SetPath(target.c_str());
  link->SetDescription(description.c_str());
  if (!iconFile.empty()) link->SetIconLocation(iconFile.c_str(), 0);
  TComPtr<IPersistFile> file;
  hr = link->QueryInterface(kIPersistFile, file.Put());
  if (SUCCEEDED(hr)) hr = file->Save(wide, TRUE);
  return hr;
}

void GetShortcutTarget(HWND ownerWnd, const std::string &linkFile, std::string &target) {
  target.clear();
  WCHAR wide[MAX_PATH];
  if (!WidePath(linkFile, wide)) return;

  TComPtr<IShellLinkA> link;
  if (FAILED(Deferred::CoCreateInstance(kShellLink, nullptr, CLSCTX_INPROC_SERVER, kIShellLinkA, link.Put())))
    return;
  TComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(kIPersistFile, file.Put()))) return;
  // Room for twice a Windows path, so that a longer one (which a crafted file
  // can hold) is seen whole and refused rather than cut to another name.
  char buf[2 * MAX_PATH] = "";
  WIN32_FIND_DATAA data;
  bool ok = SUCCEEDED(file->Load(wide, STGM_READ)) &&
            SUCCEEDED(link->Resolve(ownerWnd, SLR_ANY_MATCH)) &&
            SUCCEEDED(link->GetPath(buf, sizeof buf, &data, SLGP_SHORTPATH));
  file.Reset();
  link.Reset();
  buf[sizeof buf - 1] = '\0';
  std::string path = buf;
  if (!ok || path.size() >= MAX_PATH || !IsAbsolute(path)) return;
  std::string shortPath;
  if (ShortForm(path, shortPath)) target = shortPath;
}

std::string ComErrorReason(HRESULT hr) {
  std::string s = SystemMessage(static_cast<unsigned long>(hr));
  while (!s.empty() && s.back() == '.') s.pop_back();
  return s.empty() ? std::string() : " (" + s + ")";
}
