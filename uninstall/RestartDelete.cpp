#include "RestartDelete.h"

#include "Paths.h"
#include "PolicyReplace.h"
#include "PolicyStore.h"
#include "Strings.h"

#include <windows.h>

#include <vector>

namespace {
// A line ends at CR, LF or CR LF; a last line without an end still counts.
bool ReadLines(const std::string &file, std::vector<std::string> &lines) {
  HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    SetLastError(code);
    return code == ERROR_FILE_NOT_FOUND;
  }
  std::string text;
  char buf[4096];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, buf, sizeof buf, &got, nullptr) != FALSE) && got > 0) text.append(buf, got);
  CloseHandle(h);
  if (!ok) return false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return true;
}

// Windows reads a section header with the blanks around it dropped and the
// letters A-Z folded; matching it the same way keeps a second [rename]
// section, which Windows would never look at, from being added.
bool IsRenameHeader(const std::string &line) { return SameText(Trim(line), "[rename]"); }

bool WriteWhole(const std::string &file, const std::string &text) {
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
            written == text.size() && FlushFileBuffers(h);
  return CloseHandle(h) && ok;
}
} // namespace

// Windows 95 works through the file before long names exist, so a long name
// there would name nothing.
std::string ShortFileName(const std::string &path) {
  char buf[MAX_PATH + 1] = "";
  DWORD n = GetShortPathNameA(path.c_str(), buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : path;
}

std::string WinInitFileName() { return WindowsDirectory() + "wininit.ini"; }

namespace {
bool ScheduleDeletion(const std::string &shortPath, std::string &why) {
  std::string file = WinInitFileName();
  DWORD attributes = GetFileAttributesA(file.c_str());
  // A read-only file is the administrator's word that it stays as it is.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    why = "the file is read-only";
    return false;
  }
  std::vector<std::string> lines;
  if (!ReadLines(file, lines)) {
    why = "the file cannot be read: " + SystemErrorText(GetLastError());
    return false;
  }
  size_t at = 0;
  while (at < lines.size() && !IsRenameHeader(lines[at])) ++at;
  if (at == lines.size()) lines.push_back("[rename]");
  ++at; // right under the header: the newest line comes first
  std::string line = "NUL=" + shortPath;
  // A second run of the uninstaller lists nothing twice.
  for (size_t i = at; i < lines.size() && Trim(lines[i]).compare(0, 1, "[") != 0; ++i)
    if (SameText(lines[i], line)) return true;
  lines.insert(lines.begin() + static_cast<long>(at), line);
  std::string text;
  for (const std::string &l : lines) text += l + "\r\n";

  char temp[MAX_PATH + 16] = "";
  if (!GetTempFileNameA(WindowsDirectory().c_str(), "qvw", 0, temp)) {
    why = "no file can be made beside it: " + SystemErrorText(GetLastError());
    return false;
  }
  // Windows 95 has no one-step replace: ReplaceFileWith steps the old file
  // aside there and brings it back when the new one cannot be moved in.
  if (WriteWhole(temp, text) && ReplaceFileWith(temp, file)) {
    // A hidden or system file stays so; the replace had to take them off.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
      SetFileAttributesA(file.c_str(), attributes);
    return true;
  }
  DWORD code = GetLastError();
  DeleteFileA(temp);
  why = "the file cannot be written: " + SystemErrorText(code);
  return false;
}
} // namespace

bool DeleteFileAtRestart(const std::string &path, std::string *why) {
  std::string reason;
  bool ok = false;
  try {
    ok = ScheduleDeletion(ShortFileName(path), reason);
  } catch (const std::exception &e) {
    reason = e.what();
  }
  if (why) *why = ok ? std::string() : reason;
  return ok;
}
