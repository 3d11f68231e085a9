#include "FolderUtils.h"

#include "DeferredCalls.h"
#include "Dialogs.h"
#include "Icon.h"
#include "LaterCalls.h"
#include "Strings.h"

#include <shellapi.h>

#include <vector>

namespace {

void DropTrailingBackslash(std::string &path) {
  if (!path.empty() && path.back() == '\\') path.pop_back();
}

// A list for the shell's file operation: the path, then two NULs.
std::vector<char> ShellList(const std::string &path) {
  std::vector<char> list(path.begin(), path.end());
  list.push_back('\0');
  list.push_back('\0');
  return list;
}

std::string FullPath(const std::string &path) {
  DWORD n = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return "";
  std::string buf(n, '\0');
  n = GetFullPathNameA(path.c_str(), n, &buf[0], nullptr);
  if (n == 0 || n >= buf.size()) return "";
  buf.resize(n);
  return buf;
}

// The long form of an existing path (a short 8.3 alias names the same
// folder); the path itself when it does not exist.
std::string LongForm(const std::string &path) {
  std::string full = LongPathName(path);
  return full.empty() ? path : full;
}

// A full path as compared here: long form, no trailing "\" (but for a root),
// upper case as the file system folds it.
std::string PathKey(const std::string &full) {
  std::string key = LongForm(full);
  if (key.size() > 3) DropTrailingBackslash(key);
  if (!key.empty()) CharUpperBuffA(&key[0], static_cast<DWORD>(key.size()));
  return key;
}

// A part made only of dots (and blanks, which Windows drops from the end of
// a name) names the folder itself or one above it.
bool HasDotPart(const std::string &path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part.find('.') != std::string::npos && part.find_first_not_of(". ") == std::string::npos)
      return true;
    start = end + 1;
  }
  return false;
}

bool IsDriveOnly(const std::string &path) { // "C:", which the shell takes as the whole drive
  return path.size() == 2 && path[1] == ':';
}

bool IsRoot(const std::string &full) {
  if (full.size() >= 2 && full[1] == ':') return full.size() <= 3;
  if (full.compare(0, 2, "\\\\") == 0) {
    // \\server\share: a root unless something follows the share name.
    size_t server = full.find('\\', 2);
    if (server == std::string::npos) return true;
    size_t share = full.find('\\', server + 1);
    return share == std::string::npos || share + 1 >= full.size();
  }
  return true; // no drive and no server: nothing a folder path can be
}

bool IsDevicePath(const std::string &full) {
  return full.compare(0, 4, "\\\\?\\") == 0 || full.compare(0, 4, "\\\\.\\") == 0;
}

std::string SystemDirectory() {
  char buf[MAX_PATH + 1] = "";
  UINT n = GetSystemDirectoryA(buf, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::string(buf, n) : std::string();
}

std::string ProfilesDirectory() {
  std::string windows = WindowsDirectory();
  return windows.empty() ? std::string() : windows + "Profiles";
}
} // namespace

void CreateFolder(const std::string &dir) {
  // A failure is not reported here: callers look for the folder afterwards,
  // and a folder that was there already is no failure to them.
  CreateDirectoryA(dir.c_str(), nullptr);
}

void ShowFolderRefusal(const std::string &refusal) {
  if (!refusal.empty()) MessageDlg(refusal, mtWarning, mbOK, 0);
}

int CopyFolderTree(const std::string &source, const std::string &dest, HWND ownerWnd,
                   std::string &refusal, bool replaceFiles) {
  refusal.clear();
  try {
    std::string src = Trim(source);
    if (src.empty()) return kFolderOpNotRun;
    std::string dst = dest;
    DropTrailingBackslash(src);
    DropTrailingBackslash(dst);
    if (dst.empty()) return kFolderOpNotRun;
    if (!FolderExists(src)) {
      refusal = "Source Directory - " + src + " - not found.";
      return kFolderOpNotRun;
    }
    if (!FolderExists(dst)) {
      CreateFolder(dst);
      if (!FolderExists(dst)) {
        refusal = "Destination Directory not found.";
        return kFolderOpNotRun;
      }
    }
    if (src == dst) {
      refusal = "Can not overwrite source files.";
      return kFolderOpNotRun;
    }
    std::vector<char> from = ShellList(src + "\\*.*");
    std::vector<char> to = ShellList(dst);
    SHFILEOPSTRUCTA op = {};
    op.hwnd = ownerWnd;
    op.wFunc = FO_COPY;
    op.pFrom = from.data();
    op.pTo = to.data();
    op.fFlags = replaceFiles ? FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR : 0;
    return Deferred::SHFileOperationA(&op);
  } catch (const std::exception &e) {
    refusal = "Can not copy " + source + " - " + e.what();
    return kFolderOpNotRun;
  }
}

namespace {
// Why the path d (its one trailing "\" already gone) must not be deleted.
std::string Refusal(const std::string &d) {
  if (IsDevicePath(d)) return "Can not delete " + d + " - it is not a plain folder path.";
  if (HasDotPart(d))
    return "Can not delete " + d + " - a path with a \".\" or \"..\" part is not accepted.";
  if (IsDriveOnly(d)) return "Can not delete " + d + " - it is the root of a drive.";
  std::string full = FullPath(d);
  if (full.empty()) return "Can not delete " + d + " - the path is not valid.";
  if (IsDevicePath(full)) return "Can not delete " + full + " - it is not a plain folder path.";
  if (IsRoot(full)) return "Can not delete " + full + " - it is the root of a drive or network share.";

  struct {
    std::string path;
    const char *name;
  } guarded[] = {{WindowsDirectory(), "the Windows folder"},
                 {SystemDirectory(), "the system folder"},
                 {ProfilesDirectory(), "the Profiles folder"}};
  std::string key = PathKey(full);
  for (auto &g : guarded) {
    if (g.path.empty()) continue;
    std::string gkey = PathKey(g.path);
    if (key == gkey) return "Can not delete " + full + " - it is " + g.name + ".";
    if (gkey.size() > key.size() && gkey.compare(0, key.size(), key) == 0 &&
        gkey[key.size()] == '\\')
      return "Can not delete " + full + " - it holds " + g.name + ".";
  }
  return "";
}
} // namespace

std::string FolderDeleteRefusal(const std::string &dir) {
  std::string d = dir;
  DropTrailingBackslash(d);
  return d.empty() ? std::string() : Refusal(d);
}

int DeleteFolderTree(const std::string &dir, bool withFolders, HWND ownerWnd,
                     std::string &refusal) {
  refusal.clear();
  try {
    std::string d = dir;
    DropTrailingBackslash(d);
    if (d.empty()) return kFolderOpNotRun;
    refusal = Refusal(d);
    if (!refusal.empty()) return kFolderOpNotRun;
    // The shell gets the very path that was checked.
    std::string full = FullPath(d);
    DropTrailingBackslash(full);
    if (!FolderExists(full)) {
      refusal = "Directory to delete not found.";
      return kFolderOpNotRun;
    }
    std::vector<char> from = ShellList(full);
    std::vector<char> to = ShellList("");
    SHFILEOPSTRUCTA op = {};
    op.hwnd = ownerWnd;
    op.wFunc = FO_DELETE;
    op.pFrom = from.data();
    op.pTo = to.data();
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | (withFolders ? 0 : FOF_FILESONLY);
    return Deferred::SHFileOperationA(&op);
  } catch (const std::exception &e) {
    refusal = "Can not delete " + dir + " - " + e.what();
    return kFolderOpNotRun;
  }
}

std::string FolderPathKey(const std::string &path) {
  std::string full = FullPath(path);
  return full.empty() ? full : PathKey(full);
}

bool IsDriveOrShareRoot(const std::string &path) {
  if (IsDriveOnly(path)) return true; // the shell's and the user's meaning of "C:"
  std::string full = FullPath(path);
  return full.empty() || IsRoot(full);
}

bool IsProfileFolder(const std::string &path) {
  std::string p = path;
  DropTrailingBackslash(p);
  bool absolute = (p.size() > 3 && p[1] == ':' && p[2] == '\\') || p.compare(0, 2, "\\\\") == 0;
  if (!absolute || HasDotPart(p)) return false;
  std::string full = FullPath(p);
  if (full.empty() || IsDevicePath(full)) return false;
  DropTrailingBackslash(full);
  std::string name = ExtractFileName(full);
  std::string parent = ExtractFilePath(full);
  std::string profiles = ProfilesDirectory();
  if (name.empty() || parent.empty() || profiles.empty()) return false;
  return PathKey(parent) == PathKey(profiles);
}

namespace {
void GetFileIcon(const std::string &fileName, TIcon &icon, UINT size) {
  SHFILEINFOA info = {};
  if (Deferred::SHGetFileInfoA(fileName.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_DISPLAYNAME | size))
    icon.SetHandle(info.hIcon);
}
} // namespace

void GetSmallFileIcon(const std::string &fileName, TIcon &icon) {
  GetFileIcon(fileName, icon, SHGFI_SMALLICON);
}

void GetLargeFileIcon(const std::string &fileName, TIcon &icon) {
  GetFileIcon(fileName, icon, SHGFI_LARGEICON);
}
