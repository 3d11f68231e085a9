#pragma once
// TBrowseDirectoryDlg: the shell's folder-browse dialog (SHBrowseForFolder).
// Like the other dialogs it runs through the dialog service (Dialogs.h), so
// that a test can answer it.
#include <windows.h>

#include <string>

// Options, combinable.
enum : unsigned {
  bfDirectoriesOnly = 1, // only file-system folders can be chosen (OK greys out for others)
  bfComputers = 2        // only computers of the network
};

// Where the tree starts. idDesktopExpanded: the desktop, with its first
// level open, as the shell shows it anyway.
enum TBrowseRoot { idDesktopExpanded, idDesktop, idDrives, idNetwork, idPrograms, idStartMenu };

class TBrowseDirectoryDlg {
public:
  std::string Title;  // the line above the tree; empty: none
  unsigned Options = bfDirectoriesOnly;
  TBrowseRoot Root = idDesktopExpanded;
  // In: the folder selected when the dialog opens (empty: the root).
  // Out: the full path of the folder chosen.
  std::string Selection;
  // True when a folder was chosen (Selection holds it), false when the dialog
  // was cancelled or the item chosen is no file-system folder (Selection then
  // stays as it was).
  bool Execute(HWND owner);
};

// What the real dialog does. A failure of the shell (no dialog) counts as a
// cancel.
bool RunBrowseDirectoryDialog(HWND owner, TBrowseDirectoryDlg &dialog);
