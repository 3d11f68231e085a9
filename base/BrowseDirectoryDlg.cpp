#include "BrowseDirectoryDlg.h"

#include "DeferredCalls.h"
#include "Dialogs.h"

bool TBrowseDirectoryDlg::Execute(HWND owner) { return DialogService().BrowseFolder(owner, *this); }

namespace {
int RootFolderId(TBrowseRoot root) {
  switch (root) {
  case idDrives: return CSIDL_DRIVES;
  case idNetwork: return CSIDL_NETWORK;
  case idPrograms: return CSIDL_PROGRAMS;
  case idStartMenu: return CSIDL_STARTMENU;
  default: return CSIDL_DESKTOP;
  }
}

// Selects the starting folder once the dialog is there. Under Wine the
// selection made while a process's first such dialog initialises is now and
// then lost (no selection change follows it); the same selection posted once
// more is taken after the dialog is up, and before any click or key, since
// posted messages come first. Where the first one held, the second selects
// the same folder again.
int CALLBACK BrowseCallback(HWND dialog, UINT msg, LPARAM, LPARAM data) {
  if (msg == BFFM_INITIALIZED && data) {
    SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
    PostMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
  }
  return 0;
}

// Item lists handed out by the shell go back to its own allocator.
void FreeItemList(LPITEMIDLIST list) {
  if (!list) return;
  IMalloc *malloc = nullptr;
  if (SUCCEEDED(Deferred::SHGetMalloc(&malloc)) && malloc) {
    malloc->Free(list);
    malloc->Release();
  }
}
} // namespace

bool RunBrowseDirectoryDialog(HWND owner, TBrowseDirectoryDlg &dialog) {
  LPITEMIDLIST root = nullptr;
  int rootId = RootFolderId(dialog.Root);
  if (rootId != CSIDL_DESKTOP && FAILED(Deferred::SHGetSpecialFolderLocation(owner, rootId, &root)))
    root = nullptr;
  // The shell writes the chosen item's name here; it stays empty on Cancel.
  char display[MAX_PATH + 1] = "";
  BROWSEINFOA bi{};
  bi.hwndOwner = owner;
  bi.pidlRoot = root;
  bi.pszDisplayName = display;
  bi.lpszTitle = dialog.Title.empty() ? nullptr : dialog.Title.c_str();
  if (dialog.Options & bfDirectoriesOnly) bi.ulFlags |= BIF_RETURNONLYFSDIRS;
  if (dialog.Options & bfComputers) bi.ulFlags |= BIF_BROWSEFORCOMPUTER;
  bi.lpfn = BrowseCallback;
  bi.lParam = dialog.Selection.empty() ? 0 : reinterpret_cast<LPARAM>(dialog.Selection.c_str());
  LPITEMIDLIST chosen = Deferred::SHBrowseForFolderA(&bi);
  FreeItemList(root);
  if (!chosen) return false;
  char path[MAX_PATH + 1] = "";
  BOOL isFolder = Deferred::SHGetPathFromIDListA(chosen, path);
  FreeItemList(chosen);
  if (!isFolder || !path[0]) return false;
  dialog.Selection = path;
  return true;
}
