/*
 * Implements the shared test helpers. TRecordingDialogs answers dialogs from queues that the test
 * fills in advance, and records how each dialog was set up. The pump helpers run this thread's
 * messages while a test waits. The registry helpers give sorted text dumps and raw value access,
 * and the file helpers copy, list and delete files. main reads the runner's own flags after gtest
 * has taken its flags, sets the pretend state for the whole run, and reports the result through a
 * file when asked to.
 */
#include "TestSupport.h"

#include "FileDialogs.h"
#include "Handles.h"
#include "LaterCalls.h"
#include "Registry.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

int TRecordingDialogs::MessageBox(HWND, const std::string &text, const std::string &caption,
                                  UINT flags) {
  boxes.push_back({text, caption, flags});
  if (!answers.empty()) {
    int a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  // Only the low four button-type bits decide the default. MB_OK|MB_ICONERROR (0x10) has a low
  // nibble of 0, so it gets IDOK; MB_YESNO (4) gets IDCANCEL.
  return (flags & 0xF) == MB_OK ? IDOK : IDCANCEL;
}

bool TRecordingDialogs::OpenFile(HWND, TOpenDialog &dialog) {
  // The dialog is recorded before the queue is checked, so a cancelled dialog still appears in
  // fileBoxes.
  fileBoxes.push_back({dialog.InitialDir, dialog.Filter, dialog.Options});
  if (files.empty()) return false;
  std::string f = files.front();
  files.erase(files.begin());
  // An empty entry is still taken from the queue, so a test can place a cancel between two picks.
  if (f.empty()) return false;
  dialog.FileName = f;
  return true;
}

bool TRecordingDialogs::BrowseFolder(HWND, TBrowseDirectoryDlg &dialog) {
  // The copy is taken before Selection is set, so it keeps the dialog as it was shown.
  folderBoxes.push_back(dialog);
  if (folders.empty()) return false;
  std::string f = folders.front();
  folders.erase(folders.begin());
  if (f.empty()) return false;
  dialog.Selection = f;
  return true;
}

bool TRecordingDialogs::Input(HWND, TInputQuery &query) {
  inputBoxes.push_back(query);
  if (inputs.empty()) return false;
  // Unlike files and folders, an empty queued input is an answer, not a cancel.
  query.Value = inputs.front();
  inputs.erase(inputs.begin());
  return true;
}

bool TRecordingDialogs::Help(HWND, const std::string &file, UINT command, ULONG_PTR data) {
  helps.push_back({file, command, data});
  return true;
}

HWND FindControl(HWND window, int id) {
  struct TFind {
    int id;
    HWND found;
  } f{id, nullptr};
  // EnumChildWindows visits all descendants, not only direct children. Returning FALSE stops at
  // the first match. The capture-less lambda gets its state through the LPARAM.
  EnumChildWindows(
      window,
      [](HWND w, LPARAM lp) CALLBACK -> BOOL {
        auto *f = reinterpret_cast<TFind *>(lp);
        if (GetDlgCtrlID(w) != f->id) return TRUE;
        f->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.found;
}

void PumpFor(DWORD ms) {
  // The end time may wrap past zero. The signed difference below still works: with end 0x5 and now
  // 0xFFFFFFF0, end minus now is 0x15, which is positive, so the pump keeps running.
  DWORD end = GetTickCount() + ms;
  // A do-while pumps at least once, even when ms is 0.
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

bool PumpUntil(const std::function<bool()> &pred, DWORD timeoutMs) {
  DWORD end = GetTickCount() + Patience(timeoutMs);
  while (!pred()) {
    // pred is checked once more at the deadline, so a condition met during the last pump still
    // counts as success.
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return pred();
    PumpFor(10);
  }
  return true;
}

namespace {
void DumpInto(HKEY key, const std::string &path, std::vector<std::string> &lines) {
  lines.push_back("[" + path + "]");
  char name[16384];
  std::vector<BYTE> data(1 << 16);
  for (DWORD i = 0;; ++i) {
    DWORD nlen = sizeof name, dlen = static_cast<DWORD>(data.size()), type = 0;
    if (RegEnumValueA(key, i, name, &nlen, nullptr, &type, data.data(), &dlen) != ERROR_SUCCESS) break;
    std::ostringstream os;
    os << path << " \"" << std::string(name, nlen) << "\" type=" << type << " len=" << dlen << " :";
    char hex[4];
    for (DWORD b = 0; b < dlen; ++b) {
      std::snprintf(hex, sizeof hex, "%02x", data[b]);
      os << hex;
    }
    lines.push_back(os.str());
  }
  // Subkey names are all gathered before any subkey is opened. Each one is then dumped with its
  // path joined by a backslash, and a subkey that cannot be opened is left out.
  std::vector<std::string> subs;
  for (DWORD i = 0;; ++i) {
    DWORD nlen = sizeof name;
    if (RegEnumKeyExA(key, i, name, &nlen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subs.emplace_back(name, nlen);
  }
  for (const std::string &s : subs) {
    HKEY k;
    if (RegOpenKeyExA(key, s.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
      DumpInto(k, path + "\\" + s, lines);
      RegCloseKey(k);
    }
  }
}
} // namespace

std::string DumpKey(HKEY root, const std::string &path) {
  HKEY k;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<missing>";
  std::vector<std::string> lines;
  DumpInto(k, path, lines);
  RegCloseKey(k);
  // Sorting makes the picture independent of enumeration order, so two dumps can be compared as
  // strings.
  std::sort(lines.begin(), lines.end());
  std::string r;
  for (auto &l : lines) r += l + "\n";
  return r;
}

bool KeyExists(HKEY root, const std::string &path) {
  HKEY k;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

bool SetRawValue(HKEY root, const std::string &path, const std::string &name, DWORD type,
                 const std::string &data) {
  HKEY k;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return false;
  // Only data.size() bytes are stored, so the '#' itself never reaches the registry.
  std::string copy = data + '#'; // no NUL after the data (see TRegistry::WriteString)
  LONG rc = RegSetValueExA(k, name.c_str(), 0, type, reinterpret_cast<const BYTE *>(copy.data()),
                           static_cast<DWORD>(data.size()));
  RegCloseKey(k);
  return rc == ERROR_SUCCESS;
}

bool GetRawValue(HKEY root, const std::string &path, const std::string &name, DWORD &type,
                 std::string &data) {
  type = REG_NONE;
  data.clear();
  HKEY k;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD len = 0;
  // The first query only learns the size. The second fills the buffer, and len then holds the byte
  // count actually returned.
  LONG rc = RegQueryValueExA(k, name.c_str(), nullptr, &type, nullptr, &len);
  if (rc == ERROR_SUCCESS) {
    data.resize(len);
    rc = RegQueryValueExA(k, name.c_str(), nullptr, &type,
                          reinterpret_cast<BYTE *>(len ? &data[0] : nullptr), &len);
    data.resize(len);
  }
  RegCloseKey(k);
  return rc == ERROR_SUCCESS;
}

std::string ReadFileBytes(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream os;
  os << f.rdbuf();
  return os.str();
}

void WriteFileBytes(const std::string &path, const std::string &bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

void RemoveTree(const std::string &path) {
  for (TFindFile f(path + "\\*"); f.Found(); f.Next()) {
    if (f.IsDots()) continue;
    std::string full = path + "\\" + f.Name();
    // Attributes are cleared so that read-only entries can be deleted. Contents go first, because
    // RemoveDirectoryA needs an empty folder.
    SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (f.IsFolder())
      RemoveTree(full);
    else
      DeleteFileA(full.c_str());
  }
  RemoveDirectoryA(path.c_str());
}

std::vector<std::string> Listing(const std::string &folder) {
  std::vector<std::string> names;
  for (TFindFile f(folder + "\\*"); f.Found(); f.Next())
    if (!f.IsDots()) names.push_back(f.Name());
  return names;
}

std::string TrashFolder() {
  char buf[1024] = "";
  DWORD n = GetEnvironmentVariableA("XDG_DATA_HOME", buf, sizeof buf);
  // n at or above the buffer size means the value did not fit in it.
  if (n == 0 || n >= sizeof buf) return "";
  std::string p = std::string("\\\\?\\unix") + buf + "/Trash";
  for (char &c : p)
    if (c == '/') c = '\\';
  return p;
}

std::vector<std::string> ValueLines(const std::string &dump) {
  std::vector<std::string> lines;
  std::istringstream is(dump);
  for (std::string l; std::getline(is, l);)
    if (!l.empty() && l[0] != '[') lines.push_back(l);
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::string DwordLine(const std::string &key, const std::string &name, DWORD v) {
  char hex[16];
  // Bytes are printed low byte first, the order a REG_DWORD's stored bytes appear in a dump:
  // 0x12345678 gives "78563412".
  snprintf(hex, sizeof hex, "%02x%02x%02x%02x", unsigned(v & 0xFF), unsigned((v >> 8) & 0xFF),
           unsigned((v >> 16) & 0xFF), unsigned(v >> 24));
  return key + " \"" + name + "\" type=4 len=4 :" + hex;
}

#include <gtest/gtest.h>

// --pretend-missing=Name,Name: the whole run as on a system that lacks those
// calls, so that a program's cases run again on its Windows 95 path.
// --windows95-hive-saves: every hive save as Windows 95's (PretendWindows95HiveSaves).
int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::string flag = "--pretend-missing=";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--windows95-hive-saves") PretendWindows95HiveSaves(true);
    // Any argument other than these two flags is ignored.
    if (arg.compare(0, flag.size(), flag) != 0) continue;
    std::stringstream names(arg.substr(flag.size()));
    // Names are split on commas and empty ones are skipped, so "--pretend-missing=A,,B" marks A
    // and B.
    for (std::string name; std::getline(names, name, ',');)
      if (!name.empty()) PretendCallMissing(name.c_str(), true);
  }
  int result = RUN_ALL_TESTS();
  // The emulated 32-bit Wine's server may kill a process whose exit is slow
  // after its exit code is known, which the runner then cannot see: the
  // runner names a file for it here (scripts/wine32-emu.sh).
  char file[MAX_PATH] = "";
  // The file is written only when the variable is set.
  if (GetEnvironmentVariableA("QV_RESULT_FILE", file, sizeof file)) WriteFileBytes(file, std::to_string(result));
  return result;
}

TPretendMissing::TPretendMissing(std::vector<const char *> names) : names_(std::move(names)) {
  for (const char *n : names_) PretendCallMissing(n, true);
}

TPretendMissing::~TPretendMissing() {
  // The same names are reported present again, undoing the constructor.
  for (const char *n : names_) PretendCallMissing(n, false);
}

// was_ holds the setting from before, so the destructor restores it and nested guards unwind in
// order.
TWindows95HiveSaves::TWindows95HiveSaves() : was_(PretendWindows95HiveSaves(true)) {}
TWindows95HiveSaves::~TWindows95HiveSaves() { PretendWindows95HiveSaves(was_); }

unsigned long BlockingAttributes(const std::string &path) {
  DWORD a = GetFileAttributesA(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return 0;
  // Other attributes are masked off: an archive, read-only file gives FILE_ATTRIBUTE_READONLY
  // alone.
  return a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}
