#pragma once
// Helpers shared by the test programs.
#include "BrowseDirectoryDlg.h"
#include "Dialogs.h"
#include "FileDialogs.h"
#include "InputBox.h"
#include "Paths.h"
#include "Patience.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Answers every message box in place of the user and remembers what it said.
class TRecordingDialogs : public TDialogService {
public:
  struct Box {
    std::string text, caption;
    UINT flags;
  };
  TRecordingDialogs() { SetDialogService(this); }
  ~TRecordingDialogs() override { SetDialogService(nullptr); }
  int MessageBox(HWND owner, const std::string &text, const std::string &caption,
                 UINT flags) override;
  // Answers given in turn; when none is left: IDOK for MB_OK, else IDCANCEL.
  std::vector<int> answers;
  std::vector<Box> boxes;

  // Open-file dialogs: each takes the next of files ("" or none left: cancelled).
  struct FileBox {
    std::string initialDir, filter;
    unsigned options;
  };
  bool OpenFile(HWND owner, TOpenDialog &dialog) override;
  std::vector<std::string> files;
  std::vector<FileBox> fileBoxes;

  // Folder-browse dialogs: each takes the next of folders ("" or none left:
  // cancelled) and is noted as it was set when shown.
  bool BrowseFolder(HWND owner, TBrowseDirectoryDlg &dialog) override;
  std::vector<std::string> folders;
  std::vector<TBrowseDirectoryDlg> folderBoxes;
  // Input boxes: each takes the next of inputs (none left: cancelled) and is
  // noted as it was when shown.
  bool Input(HWND owner, TInputQuery &query) override;
  std::vector<std::string> inputs;
  std::vector<TInputQuery> inputBoxes;
  // Windows Help: each call noted, none shown.
  struct HelpCall {
    std::string file;
    UINT command;
    ULONG_PTR data;
  };
  bool Help(HWND owner, const std::string &file, UINT command, ULONG_PTR data) override;
  std::vector<HelpCall> helps;
};

// The control with this id anywhere below window (a wizard's pages are
// windows of their own); null when there is none.
HWND FindControl(HWND window, int id);

// Lets this thread's messages run for ms milliseconds.
void PumpFor(DWORD ms);
// Runs messages until pred holds or timeoutMs passes; the final pred().
bool PumpUntil(const std::function<bool()> &pred, DWORD timeoutMs);

// Every key and value below root\path, one line each, sorted: a before/after picture.
std::string DumpKey(HKEY root, const std::string &path);
// The value lines of a DumpKey picture (its key lines left out), sorted.
std::vector<std::string> ValueLines(const std::string &dump);
// The DumpKey line of a REG_DWORD value of v named name in key.
std::string DwordLine(const std::string &key, const std::string &name, DWORD v);

// The subkeys of a user's key that hold the per-user settings, named here
// once for the tests that write or read those values themselves.
// What Wine's keyboard input posts to the focused window for a typed F1
// (WM_KEYF1); its default handling sends WM_HELP with the window's context.
inline constexpr UINT kKeyF1 = 0x004D;
inline constexpr char kExplorer[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
inline constexpr char kSystem[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
inline constexpr char kNetwork[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Network";
inline constexpr char kDos[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\WinOldApp";
inline constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
inline constexpr char kPreferences[] = "Software\\Halvenor\\Preferences";
bool KeyExists(HKEY root, const std::string &path);
// Sets a raw value (any type, any bytes); false on failure.
bool SetRawValue(HKEY root, const std::string &path, const std::string &name, DWORD type,
                 const std::string &data);
// Type and bytes of a value; type REG_NONE and empty when missing.
bool GetRawValue(HKEY root, const std::string &path, const std::string &name, DWORD &type,
                 std::string &data);

std::string ReadFileBytes(const std::string &path);
void WriteFileBytes(const std::string &path, const std::string &bytes);
// The folder of this test program, with a trailing "\".
inline std::string TestFolder() { return ProgramFolder(); }
// Deletes a folder and everything in it (plain file calls, no shell).
void RemoveTree(const std::string &path);

// While it lives, LaterCall reports these calls as missing, so that the
// Windows 95 paths run here.
class TPretendMissing {
public:
  explicit TPretendMissing(std::vector<const char *> names);
  ~TPretendMissing();
  TPretendMissing(const TPretendMissing &) = delete;
  TPretendMissing &operator=(const TPretendMissing &) = delete;

private:
  std::vector<const char *> names_;
};
// While it lives, every hive save acts as Windows 95's (PretendWindows95HiveSaves):
// the saved file read-only, hidden and system, no save onto an existing file.
class TWindows95HiveSaves {
public:
  TWindows95HiveSaves();
  ~TWindows95HiveSaves();
  TWindows95HiveSaves(const TWindows95HiveSaves &) = delete;
  TWindows95HiveSaves &operator=(const TWindows95HiveSaves &) = delete;

private:
  bool was_;
};
// The read-only, hidden and system attributes that path has (0 for none or
// no file).
unsigned long BlockingAttributes(const std::string &path);
// The names in a folder ("." and ".." left out) in the order the file system
// lists them; empty for a missing folder.
std::vector<std::string> Listing(const std::string &folder);
// The host's Recycle Bin of this run as a Windows path (Wine keeps it under
// XDG_DATA_HOME, which the test rig points at a scratch folder); empty when
// the rig set none.
std::string TrashFolder();
