#pragma once
// Shared by the tests of the application picker and the Programs page: the
// console's main window over users with Programs folders of their own, the
// default profile's Programs folder, and the picker driven as a user would.
#include "DialogDriver.h"
#include "MainWindowFixture.h"
#include "ShellControlsSupport.h"
#include "StartTree.h"

#include <commctrl.h>

#include <string>
#include <vector>

class ProgramsTest : public MainWindowTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // A folder below the test's own, made with its parents; the full path.
  static std::string Folder(const std::string &relative);
  // Each user's Programs folder is set to programs[i] ("" leaves it unset).
  TfrmMain &StartWith(const std::vector<std::string> &names, const std::vector<std::string> &programs);
  // The default profile's "Programs" value; "" deletes it.
  static void SetDefaultPrograms(const std::string &folder);
  // The machine's "ProgramFilesDir"; "" deletes it.
  static void SetProgramFilesDir(const std::string &folder);
  // The short (8.3) form of an existing path, as the system gives it.
  static std::string ShortPath(const std::string &path);
  // A shortcut file to target.
  static void MakeShortcut(const std::string &link, const std::string &target);

  TUser &User(const std::string &name) { return *Users->FindUser(name); }
  std::vector<std::string> Messages() const;

private:
  bool comInitialized_ = false;
};

// The picker's window as a user sees and drives it, through its controls.
namespace picker {
HWND Tree(HWND dialog);
HWND Combo(HWND dialog);
std::vector<std::string> Entries(HWND dialog);
std::string Chosen(HWND dialog);
// Picks entry index as a click in the drop-down list does.
void ChooseEntry(HWND dialog, int index);
std::string NodeText(HWND tree, HTREEITEM item);
HTREEITEM Root(HWND tree);
// The texts of item's children, opening it first.
std::vector<std::string> Children(HWND tree, HTREEITEM item);
// Selects the node reached from the root by the names given, opening each
// folder on the way; the root itself for no names. Null when one is missing.
HTREEITEM Select(HWND tree, const std::vector<std::string> &names);
void Click(HWND dialog, int id); // sent: returns once the click is handled
} // namespace picker

// A driver step that picks the node named from the root and presses OK.
TDialogDriver::Step PickStep(const std::vector<std::string> &names);
