// The Win 95 Folders page: one of the shown user's five shell folders as a
// path and a tree. The administrator re-points the folder, opens it in
// Explorer, and adds shortcuts and folders to it or deletes its items.
#include "Main.h"

#include "Application.h"
#include "CreateShortcut.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "FolderUtils.h"
#include "Icon.h"
#include "InputBox.h"
#include "ShellLinks.h"
#include "Strings.h"
#include "UserSettings.h"
#include "resource.h"

#include <vector>

namespace {
const char kConfirmBrowse[] = "This feature allows you to select a new directory for the user's "
                              "%s. Are you sure you want to continue with this advanced operation?";
const char kBrowseTitle[] = "Select a %s for %s";
const char kSelectForShortcut[] = "Select a folder to add the shortcut to";
const char kSelectForFolder[] = "Select where the new folder should be added";
const char kSelectToRemove[] = "Select an item to remove";
const char kNotFound[] = "The directory %s was not found";
const char kShortcutPrompt[] = "Select a shortcut to add to %s's %s from selected Programs Folder";
const char kCreateCaption[] = "Create Folder";
const char kCreatePrompt[] = "Enter the name of the new folder";
const char kCreateFailed[] = "An error occurred creating the new directory";
const char kConfirmFile[] = "Are you sure you want to delete the file %s";
const char kFileFailed[] = "Error deleting file %s";
const char kConfirmFolder[] =
    "Are you sure you want to delete the directory %s and all of its files and subdirectories?";
const char kFolderStays[] = "The directory %s could not be deleted: it is still there.";
const char kNoExplorer[] = "Explorer could not be started to show %s%s.";

// The shell folders the page shows, in the order of comboFolders' items.
struct TShellFolder {
  const char *text;
  std::string (TUser::*get)() const;
  void (TUser::*set)(const std::string &) const;
  bool treeButtons; // the tree may be changed from the page
};
const TShellFolder kShellFolders[] = {
    {"Program Folder", &TUser::GetProgramsFolder, &TUser::SetProgramsFolder, true},
    {"Start Menu Folder", &TUser::GetStartMenuFolder, &TUser::SetStartMenuFolder, true},
    {"Desktop Folder", &TUser::GetDesktopFolder, &TUser::SetDesktopFolder, true},
    {"Favorites Folder", &TUser::GetFavoritesFolder, &TUser::SetFavoritesFolder, true},
    // Windows keeps this one itself: its items are only looked at.
    {"Recent Folder", &TUser::GetRecentFolder, &TUser::SetRecentFolder, false},
};

const TShellFolder *Chosen(const TComboBox &combo) {
  int i = combo.ItemIndex();
  return i >= 0 && i < static_cast<int>(std::size(kShellFolders)) ? &kShellFolders[i] : nullptr;
}

// Folder nodes carry the pictures 0 and 1, file nodes 2 and up.
bool IsFileNode(const TTree2Node &node) { return node.ImageIndex() >= 2; }

// The folder an addition goes into, and the node that shows it afterwards:
// the selected folder node itself, or the folder and parent node of a
// selected file node. False (and told) when no node is selected or the
// folder is not there.
bool AdditionTarget(const TFolderView &view, const char *noSelection, std::string &folder,
                    TTree2Node &refresh) {
  TTree2Node node = view.Selected();
  if (!node) {
    MessageDlg(noSelection, mtInformation, mbOK);
    return false;
  }
  folder = view.GetNodePath(node);
  refresh = node;
  if (IsFileNode(node)) {
    folder = ExtractFilePath(folder);
    // The separating backslash stays only after a drive, as in C:\.
    if (folder.size() > 1 && folder.back() == '\\' && folder[folder.size() - 2] != ':')
      folder.pop_back();
    refresh = node.Parent();
  }
  if (FolderExists(folder)) return true;
  MessageDlg(Format(kNotFound, folder.c_str()), mtInformation, mbOK);
  return false;
}

// Lists the node's folder again, so that an added item shows in its place.
void RefreshNode(TTree2Node node) {
  if (!node) return;
  node.Collapse(false);
  node.DeleteChildren();
  node.SetHasChildren(true);
  node.Expand(false);
}

// A new folder's name stays inside the folder it is made in: no drive, no
// leading backslash, no ".." part and none of the characters that Windows
// keeps for itself. A backslash between two names makes a nested folder.
bool FolderNameAllowed(const std::string &name) {
  if (name.empty() || name[0] == '\\') return false;
  for (unsigned char c : name)
    if (c < ' ' || std::string("/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos)
      return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('\\', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// Explorer takes the folder as one argument; a final backslash before the
// closing quote would read as an escaped quote.
std::string ExplorerArgument(std::string folder) {
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  else if (folder.size() == 3 && folder.back() == '\\') folder += '.';
  return "\"" + folder + "\"";
}
} // namespace

void TfrmMain::AttachFolders() {
  HWND page = PageControl1.Page(TabSheet7).Handle;
  Label3.Attach(*this, IDC_FO_LABEL3, page);
  comboFolders.Attach(*this, IDC_COMBOFOLDERS, page);
  txtFolderPath.Attach(*this, IDC_TXTFOLDERPATH, page);
  btnBrowseDir.Attach(*this, IDC_BTNBROWSEDIR, page);
  btnExploreCustomFolder.Attach(*this, IDC_BTNEXPLORECUSTOMFOLDER, page);
  fvCustomFolder.Attach(*this, IDC_FVCUSTOMFOLDER, page);
  btnAddShortcut.Attach(*this, IDC_BTNADDSHORTCUT, page);
  btnAddFolder.Attach(*this, IDC_BTNADDFOLDER, page);
  btnRemoveItem.Attach(*this, IDC_BTNREMOVEITEM, page);
  btnAdvanced.Attach(*this, IDC_BTNADVANCED, page);
  fvCustomFolder.SetIndent(19);
  SendMessageA(txtFolderPath.Handle, EM_SETLIMITTEXT, 0, 0);

  struct {
    int icon;
    std::function<void(HICON)> set;
  } glyphs[] = {
      {IDI_BROWSEDIR, [this](HICON i) { btnBrowseDir.SetGlyph(i); }},
      {IDI_EXPLORE, [this](HICON i) { btnExploreCustomFolder.SetGlyph(i); }},
      {IDI_ADDSHORTCUT, [this](HICON i) { btnAddShortcut.SetGlyph(i); }},
      {IDI_ADDFOLDER, [this](HICON i) { btnAddFolder.SetGlyph(i); }},
      {IDI_REMOVEITEM, [this](HICON i) { btnRemoveItem.SetGlyph(i); }},
  };
  TIcon glyph;
  for (auto &g : glyphs)
    if (glyph.LoadFromResource(Application->Instance(), g.icon, 16)) g.set(glyph.Handle());
  Hints.Add(btnBrowseDir.Handle, "Select a New Folder");
  Hints.Add(btnExploreCustomFolder.Handle, "Explore Folder");

  for (const TShellFolder &f : kShellFolders) comboFolders.Add(f.text);
  comboFolders.SetItemIndex(0);
  BrowseDir1.Root = idDrives;
  BrowseDir1.Options = bfDirectoriesOnly;
  std::string windows = WindowsDirectory();
  if (!windows.empty()) ExplorerProgram = windows + "explorer.exe";

  comboFolders.OnClick = [this] { comboFoldersClick(); };
  btnBrowseDir.OnClick = [this] { btnBrowseDirClick(); };
  btnExploreCustomFolder.OnClick = [this] { btnExploreCustomFolderClick(); };
  btnAddShortcut.OnClick = [this] { btnAddShortcutClick(); };
  btnAddFolder.OnClick = [this] { btnAddFolderClick(); };
  btnRemoveItem.OnClick = [this] { btnRemoveItemClick(); };
}

void TfrmMain::ClearFolderPage() {
  txtFolderPath.SetText("");
  fvCustomFolder.Clear();
}

void TfrmMain::ShowFolderPage() {
  std::string why = FillFolderPage();
  if (!why.empty()) SayUnreadable({why});
}

std::string TfrmMain::FillFolderPage() {
  if (IgnoreChanges()) return "";
  const TShellFolder *chosen = Chosen(comboFolders);
  std::string path, why;
  try {
    if (chosen && CurrentUser) path = (CurrentUser->*chosen->get)();
  } catch (const ERegistryException &e) {
    // Blank, and nothing on the page can change the folder it cannot show.
    why = UnreadableReason(e);
    chosen = nullptr;
  }
  txtFolderPath.SetText(path);
  if (!path.empty())
    fvCustomFolder.SetRootFolder(path);
  else
    fvCustomFolder.Clear();
  bool enabled = chosen && chosen->treeButtons;
  for (TBitBtn *b : {&btnAddShortcut, &btnAddFolder, &btnRemoveItem, &btnAdvanced})
    b->SetEnabled(enabled);
  return why;
}

void TfrmMain::comboFoldersClick() {
  if (!IgnoreChanges()) ShowFolderPage();
}

void TfrmMain::btnBrowseDirClick() {
  if (IgnoreChanges() || !CurrentUser) return;
  std::string text = comboFolders.Text();
  if (MessageDlg(Format(kConfirmBrowse, text.c_str()), mtConfirmation, mbYesNo) != mrYes) return;
  const TShellFolder *chosen = Chosen(comboFolders);
  if (!chosen) return;
  BrowseDir1.Options = bfDirectoriesOnly;
  BrowseDir1.Title = Format(kBrowseTitle, text.c_str(), CurrentUser->Name.c_str());
  // The dialog opens on the folder shown (at its root when that is missing).
  BrowseDir1.Selection = txtFolderPath.Text();
  if (!BrowseDir1.Execute(Handle)) return;
  std::string folder = BrowseDir1.Selection;
  // Only the setting changes: nothing is moved, copied or created on disk.
  (CurrentUser->*chosen->set)(folder);
  txtFolderPath.SetText(folder);
  fvCustomFolder.SetRootFolder(folder);
}

void TfrmMain::btnExploreCustomFolderClick() {
  std::string folder = txtFolderPath.Text();
  if (folder.empty()) return;
  // The Windows folder's own Explorer by its full path: a program of that
  // name in the current folder is never the one started. CreateProcess takes
  // a longer command line than WinExec's 255 characters.
  std::string commandLine = "\"" + ExplorerProgram + "\" " + ExplorerArgument(folder);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_RESTORE;
  PROCESS_INFORMATION pi{};
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  if (!ExplorerProgram.empty() && CreateProcessA(ExplorerProgram.c_str(), line.data(), nullptr,
                                                 nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return;
  }
  std::string reason = ExplorerProgram.empty() ? std::string()
                                               : ComErrorReason(HRESULT_FROM_WIN32(GetLastError()));
  MessageDlg(Format(kNoExplorer, folder.c_str(), reason.c_str()), mtWarning, mbOK);
}

void TfrmMain::btnAddShortcutClick() {
  if (IgnoreChanges() || !CurrentUser) return;
  std::string folder;
  TTree2Node refresh;
  if (!AdditionTarget(fvCustomFolder, kSelectForShortcut, folder, refresh)) return;
  std::string prompt =
      Format(kShortcutPrompt, CurrentUser->Name.c_str(), comboFolders.Text().c_str());
  std::string link;
  AddShortcutToFolder(prompt, folder, *this, link);
  if (!link.empty()) RefreshNode(refresh);
}

void TfrmMain::btnAddFolderClick() {
  std::string folder;
  TTree2Node refresh;
  if (!AdditionTarget(fvCustomFolder, kSelectForFolder, folder, refresh)) return;
  std::string name = InputBox(kCreateCaption, kCreatePrompt, "");
  if (name.empty()) return;
  if (!FolderNameAllowed(name) || !CreateDirectoryA((AddBackslash(folder) + name).c_str(), nullptr)) {
    MessageDlg(kCreateFailed, mtInformation, mbOK);
    return;
  }
  RefreshNode(refresh);
}

void TfrmMain::btnRemoveItemClick() {
  TTree2Node node = fvCustomFolder.Selected();
  if (!node) {
    MessageDlg(kSelectToRemove, mtInformation, mbOK);
    return;
  }
  std::string path = fvCustomFolder.GetNodePath(node);
  if (IsFileNode(node)) {
    if (MessageDlg(Format(kConfirmFile, path.c_str()), mtConfirmation, mbYesNoCancel) != mrYes)
      return;
    if (DeleteFileA(path.c_str()))
      node.Delete();
    else
      MessageDlg(Format(kFileFailed, path.c_str()), mtWarning, mbOK);
    return;
  }
  if (MessageDlg(Format(kConfirmFolder, path.c_str()), mtConfirmation, mbYesNoCancel) != mrYes)
    return;
  std::string refusal;
  DeleteFolderTree(path, true, Handle, refusal);
  ShowFolderRefusal(refusal);
  // The tree shows what is on disk: a folder that is still there keeps its node.
  if (!FolderExists(path))
    node.Delete();
  else if (refusal.empty())
    MessageDlg(Format(kFolderStays, path.c_str()), mtWarning, mbOK);
}
