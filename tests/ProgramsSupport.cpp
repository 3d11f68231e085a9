/*
 * Test fixture and helpers for the Programs tests. SetUp starts the base window fixture, opens
 * COM, removes the default profile's Programs value and empties the recorded dialogs; TearDown
 * closes COM only when it was opened. StartWith writes users into the policy file between
 * LoadPolicyFile and UnloadPolicyFile before starting the main window. The picker functions read
 * and drive the picker's combo box and tree only through window messages, and PickStep wraps
 * Select into a driver step.
 */
#include "ProgramsSupport.h"

#include "Registry.h"
#include "ShellLinks.h"
#include "resource.h"

#include <objbase.h>

namespace {
const char kDefaultShellFolders[] =
    ".default\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// Opens the key, creating it when absent, then deletes the value for an empty string or writes it
// as REG_SZ. The size counts the terminating NUL, so "abc" is stored as 4 bytes. A failed ASSERT
// returns from this helper only.
void SetOrDelete(HKEY root, const char *path, const char *name, const std::string &value) {
  HKEY k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                                           nullptr));
  if (value.empty())
    RegDeleteValueA(k, name);
  else
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
}
} // namespace

void ProgramsTest::SetUp() {
  MainWindowTest::SetUp();
  // For the shortcuts the tests make before the console starts.
  comInitialized_ = SUCCEEDED(CoInitialize(nullptr));
  // Each test starts with no default Programs value, whatever an earlier test left.
  SetDefaultPrograms("");
  dialogs.boxes.clear();
  dialogs.fileBoxes.clear();
}

void ProgramsTest::TearDown() {
  MainWindowTest::TearDown();
  // CoInitialize also succeeds with S_FALSE when COM is already open on this thread, and each such
  // success needs its own CoUninitialize.
  if (comInitialized_) CoUninitialize();
  comInitialized_ = false;
}

// Creates TestFolder()+"t" and then each backslash-separated part in turn, ignoring folders that
// already exist. For "a\b" it creates t, t\a and t\a\b and returns the last; an empty relative
// gives the t folder with a trailing backslash.
std::string ProgramsTest::Folder(const std::string &relative) {
  std::string path = TestFolder() + "t";
  CreateDirectoryA(path.c_str(), nullptr);
  size_t start = 0;
  for (;;) {
    size_t end = relative.find('\\', start);
    path += "\\" + relative.substr(start, end - start);
    CreateDirectoryA(path.c_str(), nullptr);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return path;
}

TfrmMain &ProgramsTest::StartWith(const std::vector<std::string> &names,
                                  const std::vector<std::string> &programs) {
  LoadPolicyFile();
  {
    // The users live in this inner scope, so they are destroyed before UnloadPolicyFile runs.
    TUsers users;
    for (size_t i = 0; i < names.size(); ++i) {
      TUser &u = users.AddUser(names[i]);
      // programs may be shorter than names; a missing or empty entry leaves that user's folder
      // unset.
      if (i < programs.size() && !programs[i].empty()) u.SetProgramsFolder(programs[i]);
    }
  }
  UnloadPolicyFile();
  return Start();
}

void ProgramsTest::SetDefaultPrograms(const std::string &folder) {
  SetOrDelete(HKEY_USERS, kDefaultShellFolders, "Programs", folder);
}

void ProgramsTest::SetProgramFilesDir(const std::string &folder) {
  SetOrDelete(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", folder);
}

std::string ProgramsTest::ShortPath(const std::string &path) {
  char buf[MAX_PATH] = "";
  DWORD n = GetShortPathNameA(path.c_str(), buf, MAX_PATH);
  // GetShortPathNameA returns 0 on failure and the needed size when MAX_PATH is too small; both
  // cases fall back to the path as given.
  return n > 0 && n < MAX_PATH ? std::string(buf, n) : path;
}

void ProgramsTest::MakeShortcut(const std::string &link, const std::string &target) {
  ASSERT_TRUE(SUCCEEDED(CreateShortcutFile(target, link, "", ""))) << link;
}

std::vector<std::string> ProgramsTest::Messages() const {
  std::vector<std::string> r;
  for (auto &b : dialogs.boxes) r.push_back(b.caption + ": " + b.text);
  return r;
}

namespace picker {
HWND Tree(HWND dialog) { return GetDlgItem(dialog, IDC_ST_FVTREE); }
HWND Combo(HWND dialog) { return GetDlgItem(dialog, IDC_ST_LSTUSERS); }

std::vector<std::string> Entries(HWND dialog) {
  std::vector<std::string> r;
  HWND c = Combo(dialog);
  int n = static_cast<int>(SendMessageA(c, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char buf[512] = "";
    SendMessageA(c, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
    r.push_back(buf);
  }
  return r;
}

std::string Chosen(HWND dialog) {
  char buf[512] = "";
  GetWindowTextA(Combo(dialog), buf, sizeof buf);
  return buf;
}

void ChooseEntry(HWND dialog, int index) {
  HWND c = Combo(dialog);
  // CB_SETCURSEL changes the selection without notifying the parent, so the notification is sent
  // by hand next.
  SendMessageA(c, CB_SETCURSEL, index, 0);
  // What the drop-down list tells its dialog after a click on an item.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_ST_LSTUSERS, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(c));
}

std::string NodeText(HWND tree, HTREEITEM item) {
  char buf[MAX_PATH] = "";
  TVITEMA tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = buf;
  tv.cchTextMax = sizeof buf;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
  return buf;
}

HTREEITEM Root(HWND tree) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
}

std::vector<std::string> Children(HWND tree, HTREEITEM item) {
  std::vector<std::string> r;
  if (!item) return r;
  // Opening first means children added only when the node expands are listed too; a null item
  // gives no texts.
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  for (auto c = reinterpret_cast<HTREEITEM>(
           SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
       c; c = reinterpret_cast<HTREEITEM>(
              SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(c))))
    r.push_back(NodeText(tree, c));
  return r;
}

// Walks from the root one level per name, opening each node and taking its first child whose text
// equals the name exactly, case included. For {"A", "B"}, B is looked for only among the children
// of the root's child A.
HTREEITEM Select(HWND tree, const std::vector<std::string> &names) {
  HTREEITEM item = Root(tree);
  for (const std::string &name : names) {
    if (!item) return nullptr;
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    HTREEITEM found = nullptr;
    for (auto c = reinterpret_cast<HTREEITEM>(
             SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
         c && !found; c = reinterpret_cast<HTREEITEM>(
                         SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(c))))
      if (NodeText(tree, c) == name) found = c;
    item = found;
  }
  if (item) SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  return item;
}

void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
} // namespace picker

TDialogDriver::Step PickStep(const std::vector<std::string> &names) {
  TDialogDriver::Step s;
  s.press = IDC_ST_CMDOK;
  // names is captured by copy because the step runs later, when the caller's vector may be gone.
  s.act = [names](HWND dialog) {
    bool found = picker::Select(picker::Tree(dialog), names) != nullptr;
    EXPECT_TRUE(found) << (names.empty() ? "" : names.back());
    // Without its file the picker would stay open for good.
    if (!found) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  return s;
}
