#pragma once
// Path and folder routines shared by the three programs: joining paths,
// creating, copying and deleting folders through the shell, and the shell's
// icon of a file.
#include "Paths.h"

#include <windows.h>

#include <string>

class TIcon;

// Where a user's (or, under HKEY_USERS\.default, the machine's) shell keeps the
// folders it uses, such as "Programs" and "Desktop".
constexpr char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Creates the one folder dir (its parent must exist). A failure is dropped:
// callers test afterwards whether the folder is there.
void CreateFolder(const std::string &dir);

// What CopyFolderTree and DeleteFolderTree return when they end before the
// shell operation runs (empty path, a refusal).
constexpr int kFolderOpNotRun = -1;

// The two folder-tree routines show no box of their own: when they refuse,
// refusal gets the sentence for the calling window to show as a warning
// (ShowFolderRefusal); otherwise it is emptied.

// Copies everything inside source into dest (created when only its last level
// is missing) by one shell copy owned by ownerWnd; the shell asks its own
// questions, such as whether to replace a file. Refuses a missing source or
// destination and copying a folder onto itself. The result is the shell's.
// replaceFiles: files of the same name in dest are replaced without a question.
int CopyFolderTree(const std::string &source, const std::string &dest, HWND ownerWnd,
                   std::string &refusal, bool replaceFiles = false);

// Deletes the folder dir with all it holds by one shell delete, undo allowed
// (the Recycle Bin where the drive has one), no confirmation; withFolders
// false deletes only files. An empty path does nothing, silently. Refuses,
// deleting nothing, a missing folder, a path with a "." or ".." part, a drive
// or share root, the Windows, system or Profiles folder and any folder holding
// one of them: the path is made full first, and that full path is what the
// shell gets.
int DeleteFolderTree(const std::string &dir, bool withFolders, HWND ownerWnd,
                     std::string &refusal);

// The warning box for a refusal ("Warning", OK); nothing when it is empty.
void ShowFolderRefusal(const std::string &refusal);

// Why DeleteFolderTree would refuse dir for what the path is (not for a
// missing folder); empty when it would not.
std::string FolderDeleteRefusal(const std::string &dir);

// A path as folders are compared here: made full, in its long form, without
// a trailing "\" (but for a root), upper case as the file system folds it;
// empty when the path is not valid.
std::string FolderPathKey(const std::string &path);
// Whether path, made full, is the root of a drive or of a network share.
bool IsDriveOrShareRoot(const std::string &path);

// True when path is an absolute path to a folder directly under the Windows
// folder's Profiles folder (whether or not it exists). Every caller that
// deletes a user's profile folder checks this first.
bool IsProfileFolder(const std::string &path);

// The shell's small (large) icon of a file; icon takes the new handle and frees
// the picture it held. When the shell knows no icon, icon is left as it was.
void GetSmallFileIcon(const std::string &fileName, TIcon &icon);
void GetLargeFileIcon(const std::string &fileName, TIcon &icon);
