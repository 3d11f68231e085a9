/*
 * TOpenDialog::Execute goes through the dialog service, and RunOpenDialog is the real service's
 * path. It turns the dialog's fields into an OPENFILENAMEA for the deferred GetOpenFileNameA and
 * copies the chosen name back only on success.
 */
#include "FileDialogs.h"

#include "DeferredCalls.h"
#include "Dialogs.h"

bool TOpenDialog::Execute(HWND owner) { return DialogService().OpenFile(owner, *this); }

bool RunOpenDialog(HWND owner, TOpenDialog &dialog) {
  // The common dialog wants the filter's parts ended by NULs, the last by two.
  std::string filter = dialog.Filter;
  // For example, "Icon files(*.ico)|*.ICO" becomes "Icon files(*.ico)\0*.ICO\0\0".
  if (!filter.empty() && filter.back() != '|') filter += '|';
  for (char &c : filter)
    if (c == '|') c = '\0';
  filter += '\0';
  char file[MAX_PATH * 4] = "";
  // A longer name is cut, and the zeroed buffer keeps the last byte NUL.
  dialog.FileName.copy(file, sizeof file - 1);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  // An empty Filter leaves a single NUL here, so no filter is passed.
  ofn.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dialog.InitialDir.empty() ? nullptr : dialog.InitialDir.c_str();
  ofn.lpstrTitle = dialog.Title.empty() ? nullptr : dialog.Title.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
  if (dialog.Options & ofFileMustExist) ofn.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  if (!Deferred::GetOpenFileNameA(&ofn)) return false;
  dialog.FileName = file;
  return true;
}
