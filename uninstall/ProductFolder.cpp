/*
 * Decides which folders may serve as the product folder, and removes the product's own entries
 * from one. ProductFolderRefusal turns the folder into a key and compares it, in three passes,
 * with guarded system and shell folders gathered from the Windows folder and the registry.
 * RemoveProductFiles sorts the folder's entries into kept, product and foreign entries, deletes
 * the product's in one shell call and retries survivors one by one. The folder itself is removed
 * only when nothing foreign, kept or failed remains.
 */
#include "ProductFolder.h"

#include "DeferredCalls.h"
#include "FolderUtils.h"
#include "Handles.h"
#include "LaterCalls.h"
#include "Strings.h"
#include "SystemErrors.h"

#include <shellapi.h>

namespace {
const char *const kProductFiles[] = {"Quorv.exe", "QVTray.exe", "QuorvUninstall.exe",
                                     "default.ico", "quorv.hlp", "quorv.gid"};
const char kIconFolder[] = "UserIcon";
const char kIconExt[] = ".ico";
const char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// A folder that the product folder must not be, nor hold; below says whether
// every folder inside it is refused too.
struct TGuarded {
  std::string path, name;
  bool below;
};

// A string value of key as a path (REG_EXPAND_SZ expanded, blanks around it
// dropped); empty when it is missing or of another type, which is no reason
// to refuse anything.
std::string PathValue(HKEY root, const char *key, const char *name) {
  HKEY k;
  // Any failure yields an empty path, and ProductFolderRefusal skips empty guards.
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return "";
  char buf[MAX_PATH * 2] = "";
  // One byte is held back so the value can always be ended with a NUL, even when the registry
  // stored none.
  DWORD type = 0, size = sizeof buf - 1;
  LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return "";
  buf[size < sizeof buf ? size : sizeof buf - 1] = '\0';
  std::string value = buf;
  if (type == REG_EXPAND_SZ) {
    char expanded[MAX_PATH * 2] = "";
    DWORD n = ExpandEnvironmentStringsA(buf, expanded, sizeof expanded);
    // n counts the NUL; a larger n means the buffer was too small and nothing usable was written.
    if (n == 0 || n > sizeof expanded) return "";
    value = expanded;
  }
  return Trim(value);
}

std::vector<TGuarded> GuardedFolders() {
  std::vector<TGuarded> g;
  std::string windows = WindowsDirectory();
  g.push_back({windows, "the Windows folder", true});
  if (!windows.empty()) g.push_back({windows + "Profiles", "the Profiles folder", true});
  std::string programFiles = PathValue(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir");
  // With no registry value the Windows folder's drive is used: "C:\WINDOWS" gives "C:\Program
  // Files".
  if (programFiles.empty() && windows.size() >= 3) programFiles = windows.substr(0, 3) + "Program Files";
  // below is false: a program's folder inside Program Files stays allowed; only Program Files
  // itself and folders holding it are refused.
  g.push_back({programFiles, "the Program Files folder", false});
  struct {
    const char *value, *name;
  } const shellFolders[] = {{"Desktop", "Desktop"},     {"Start Menu", "Start Menu"},
                            {"Programs", "Programs"},   {"Startup", "StartUp"},
                            {"Favorites", "Favorites"}, {"Recent", "Recent"},
                            {"Personal", "My Documents"}};
  HKEY defaultUser;
  bool haveDefault = RegOpenKeyExA(HKEY_USERS, ".DEFAULT", 0, KEY_READ, &defaultUser) == ERROR_SUCCESS;
  for (const auto &f : shellFolders) {
    // A missing value still adds an entry, with an empty path that the comparison later skips.
    g.push_back({PathValue(HKEY_CURRENT_USER, kShellFoldersKey, f.value),
                 std::string("the current user's ") + f.name + " folder", false});
    if (haveDefault)
      g.push_back({PathValue(defaultUser, kShellFoldersKey, f.value),
                   std::string("the default user's ") + f.name + " folder", false});
  }
  if (haveDefault) RegCloseKey(defaultUser);
  return g;
}

// Whether key names a folder inside the folder whose key is outer.
bool Inside(const std::string &key, const std::string &outer) {
  // A root such as "C:\" already ends in its separator; any other folder gets one, so "C:\Q" does
  // not count "C:\Quorv" as inside it.
  std::string prefix = outer.size() > 3 || outer.back() != '\\' ? outer + "\\" : outer;
  // Strictly longer: a folder is not inside itself.
  return key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0;
}

bool IsProductFile(const std::string &name) {
  for (const char *f : kProductFiles)
    if (SameText(name, f)) return true;
  return false;
}

// The shell's list of paths: each ends in a NUL, the list in another.
std::vector<char> ShellList(const std::vector<std::string> &paths) {
  std::vector<char> list;
  for (const std::string &p : paths) {
    list.insert(list.end(), p.begin(), p.end());
    list.push_back('\0');
  }
  // The extra NUL ends the list; an empty vector gives a lone NUL, which is what pTo receives
  // below.
  list.push_back('\0');
  return list;
}

bool SameFile(const std::string &a, const std::string &b) {
  std::string x = LongPathName(a), y = LongPathName(b);
  // A path with no long form never matches anything, not even another such path.
  return !x.empty() && SameText(UpperCaseAZ(x), UpperCaseAZ(y));
}
} // namespace

std::string ProductFolderRefusal(const std::string &folder) {
  if (IsDriveOrShareRoot(folder)) return "it is the root of a drive or of a network share";
  std::string key = FolderPathKey(folder);
  if (key.empty()) return "it is no valid folder path";
  std::vector<TGuarded> guarded = GuardedFolders();
  // The nearest word first: "is" before "holds" before "lies in".
  for (int pass = 0; pass < 3; ++pass)
    for (const TGuarded &g : guarded) {
      // Guarded paths are turned into keys the same way as folder, so all comparisons are between
      // keys.
      std::string guard = g.path.empty() ? g.path : FolderPathKey(g.path);
      if (guard.empty()) continue;
      std::string shown = g.path;
      // Only the displayed name loses its trailing backslash; a root like "C:\" keeps it.
      if (shown.size() > 3 && shown.back() == '\\') shown.pop_back();
      if (pass == 0 && key == guard) return "it is " + g.name;
      // Folder "D:\Data" with My Documents at "D:\Data\Docs" gives "it holds the current user's My
      // Documents folder".
      if (pass == 1 && Inside(guard, key)) return "it holds " + g.name + " \"" + shown + "\"";
      // Only guards marked below are checked here: "C:\WINDOWS\Temp" lies in the Windows folder,
      // while a folder in Program Files passes.
      if (pass == 2 && g.below && Inside(key, guard))
        return "it lies in " + g.name + " \"" + shown + "\"";
    }
  return "";
}

TProductRemoval RemoveProductFiles(const std::string &folder, const std::string &keep, HWND owner) {
  TProductRemoval r;
  std::string dir = AddBackslash(folder);
  std::vector<std::string> ours; // full paths, for the shell
  bool iconsOnly = true;
  std::vector<std::string> icons;
  // Only the top level and UserIcon are walked; any other subfolder is listed as foreign as a
  // whole.
  for (TFindFile f(dir + "*"); f.Found(); f.Next()) {
    if (f.IsDots()) continue;
    std::string name = f.Name(), path = dir + name;
    // keep is compared by long name, so a short or differently cased path to the same file still
    // matches.
    if (!f.IsFolder() && !keep.empty() && SameFile(path, keep)) {
      r.left.push_back(path);
    } else if (!f.IsFolder() && IsProductFile(name)) {
      ours.push_back(path);
    } else if (f.IsFolder() && SameText(name, kIconFolder)) {
      std::string iconDir = AddBackslash(path);
      for (TFindFile i(iconDir + "*"); i.Found(); i.Next()) {
        if (i.IsDots()) continue;
        if (!i.IsFolder() && SameText(ExtractFileExt(i.Name()), kIconExt)) {
          icons.push_back(iconDir + i.Name());
        } else {
          // One entry that is not an icon keeps the UserIcon folder; then only its icons are
          // deleted.
          iconsOnly = false;
          r.foreign.push_back(name + "\\" + i.Name() + (i.IsFolder() ? "\\" : ""));
        }
      }
      // Only icons inside: the whole folder joins the shell delete.
      if (iconsOnly) ours.push_back(path);
      else ours.insert(ours.end(), icons.begin(), icons.end());
    } else {
      r.foreign.push_back(name + (f.IsFolder() ? "\\" : ""));
    }
  }
  if (!ours.empty()) {
    std::vector<char> from = ShellList(ours);
    std::vector<char> to = ShellList({});
    SHFILEOPSTRUCTA op = {};
    op.hwnd = owner;
    op.wFunc = FO_DELETE;
    op.pFrom = from.data();
    op.pTo = to.data();
    // Recycling allowed, with no confirmation and no error box, so failures show only in what is
    // still there afterwards.
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    Deferred::SHFileOperationA(&op);
  }
  // What the shell did not delete is tried once more by itself, so that one
  // file in use does not keep the others.
  for (const std::string &p : ours) {
    if (!PathExists(p)) continue;
    // Only the UserIcon folder can be a folder here; its icons are deleted singly, and removing it
    // fails if anything is left inside.
    if (FolderExists(p)) {
      for (const std::string &i : icons)
        if (FileExists(i)) DeleteAnyFile(i);
      RemoveDirectoryA(p.c_str());
      if (FolderExists(p)) {
        r.problems.push_back(Format("The folder \"%s\" could not be deleted: %s", p.c_str(),
                                   SystemMessage(GetLastError()).c_str()));
      }
      continue;
    }
    // A file that still cannot be deleted goes to left, for deletion at the next start.
    if (!DeleteAnyFile(p)) r.left.push_back(p);
  }
  std::string iconDir = dir + kIconFolder;
  if (!iconsOnly && FolderExists(iconDir)) RemoveDirectoryA(iconDir.c_str()); // only when empty
  // Foreign, kept or failed entries all leave the folder in place.
  if (r.foreign.empty() && r.left.empty() && r.problems.empty()) {
    // A folder that is any program's current folder cannot be removed.
    SetCurrentDirectoryA(WindowsDirectory().c_str());
    // A folder that is gone even though the call failed still counts as removed.
    r.folderRemoved = RemoveDirectoryA(folder.c_str()) != FALSE || !FolderExists(folder);
  }
  return r;
}
