#pragma once
// TOpenDialog: the common dialog for choosing a file to open. It runs through
// the dialog service (Dialogs.h), so that a test can answer it.
#include <windows.h>

#include <string>

enum : unsigned { ofFileMustExist = 1 };

class TOpenDialog {
public:
  std::string Title;      // empty: the dialog's own title
  std::string InitialDir; // used when FileName holds no folder
  // Pairs of description and pattern, each part ended by "|":
  // "Icon files(*.ico)|*.ICO".
  std::string Filter;
  std::string FileName; // in: the name offered; out: the full name chosen
  unsigned Options = 0;
  // True when a file was chosen (FileName holds it), false when cancelled.
  bool Execute(HWND owner);
};

// What the real dialog does: GetOpenFileNameA.
bool RunOpenDialog(HWND owner, TOpenDialog &dialog);
