#pragma once
// The product folder: which folder may be one, and removing only what of it
// is the product's own (the three programs, "default.ico", "quorv.hlp" and
// the index Windows Help makes beside it, the UserIcon folder and its icons).
// Anything else in it is the administrator's and stays, and so does the
// folder then.
#include <windows.h>

#include <string>
#include <vector>

// Why folder cannot be the product folder, as the end of a sentence ("it is
// the Windows folder"); empty when it can. Refused: a drive's or share's
// root, the Windows folder or one in it, the Profiles folder or one in it,
// Program Files itself, a shell folder of the current or the default user
// (Desktop, Start Menu, Programs, StartUp, Favorites, Recent, My Documents),
// and any folder that holds one of these.
std::string ProductFolderRefusal(const std::string &folder);

struct TProductRemoval {
  // Entries that are not the product's, as named inside the folder
  // ("letter.doc", "UserIcon\notes.txt", "old\" for a folder).
  std::vector<std::string> foreign;
  // The product's files that are still there (full paths), for deletion at
  // the next start of Windows: keep, and any that could not be deleted now.
  std::vector<std::string> left;
  // A folder of the product's that could not be deleted, and why.
  std::vector<std::string> problems;
  bool folderRemoved = false;
};

// Deletes the product's own files in folder (an existing folder, full path)
// in one shell delete, undo allowed, with no question and no error box of the
// shell's; keep (the running uninstaller's own file, which no Windows lets go
// while it runs) is left in place. The UserIcon folder goes when nothing but
// its icons was in it, the product folder when nothing at all is left.
TProductRemoval RemoveProductFiles(const std::string &folder, const std::string &keep, HWND owner);
