// qvshots: draws the console's main window on each page, with a user
// selected, the about box, the welcome and new-user wizards' pages, the
// application picker and the new-shortcut wizard's pages, into C:\shots\*.bmp
// for a look at them. "qvshots many" draws the main window over 60 users
// instead, every third with one of two pictures, one far down selected (many.bmp); "qvshots
// many ordinary" the same on the ordinary list that Windows 95's own common
// controls get (many-ordinary.bmp).
#include "About2.h"
#include "ChangePassword.h"
#include "Dialogs.h"
#include "Password.h"
#include "CreateShortcut.h"
#include "Application.h"
#include "LaterCalls.h"
#include "Main.h"
#include "NewUserWizard.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "PolicyTestSupport.h"
#include "ShellLinks.h"
#include "StartTree.h"
#include "ScreenShot.h"
#include "resource.h"
#include "Strings.h"
#include "UserSettings.h"
#include "WelcomeWizard.h"

#include <commctrl.h>
#include <objbase.h>

#include <string>

namespace {
// Runs this thread's message loop for ms milliseconds of tick count, dispatching everything queued
// and sleeping 10 ms between rounds; the thread timers set below with a null window fire only
// through dispatch like this.
void PumpFor(DWORD ms) {
  DWORD end = GetTickCount() + ms;
  while (GetTickCount() < end) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(10);
  }
}

// Invalidates the window and all its children and paints them at once, then pumps for 700 ms so
// that redraws and messages posted meanwhile are done before a capture.
void Settle(HWND w) {
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpFor(700);
}

// Builds a policy file of 60 users named "User 101" to "User 160", gives every third one a
// picture, draws the main window with one far-down entry selected into a single bitmap, and
// returns 0 as the exit code.
int ManyUsers(TApplication &app, bool ordinary) {
  // Done before the form exists, so the list is made while DllGetVersion counts as missing.
  if (ordinary) PretendCallMissing("DllGetVersion", true);
  std::vector<std::string> names;
  for (int i = 1; i <= 60; ++i) names.push_back("User " + std::to_string(100 + i));
  MakePolicyFile(names);
  LoadPolicyFile();
  {
    TUsers users;
    // Indexes 0, 3, 6 and on get a picture, and the parity of the index picks it: 0 gets Sun, 3
    // Star, 6 Sun, so neighbouring pictured users differ.
    for (int i = 0; i < users.Count(); i += 3)
      users.Items(i).SetIconFile(ProgramFolder() + (i % 2 ? "UserIcon\\Star.ico" : "UserIcon\\Sun.ico"));
  }
  UnloadPolicyFile();
  // The result is ignored: the folder may already be there from an earlier run.
  CreateDirectoryA("C:\\shots", nullptr);
  TfrmMain form;
  app.MainForm = &form;
  form.Create();
  // Index 49 of the 60 lies well below the first screenful; the focus goes to the list as well, so
  // the selection is drawn as a focused one.
  form.lvUsers.SetSelected(49);
  SetFocus(form.lvUsers.Handle);
  Settle(form.Handle);
  SaveWindow(form.Handle, ordinary ? "C:\\shots\\many-ordinary.bmp" : "C:\\shots\\many.bmp");
  form.Close();
  return 0;
}
} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  // The common controls' classes must be registered before the first window of those classes is
  // made.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  TApplication app(instance);
  app.SetTitle("Quorvane");
  InitPolicyNames(ProgramFolder() + "Quorv.exe", WindowsDirectory());
  // Removing the policy file first means MakePolicyFile starts with no users left from an earlier
  // run.
  DeleteFileA(PolicyFileName.c_str());
  std::string args = commandLine;
  // "many" has to open the command line, while "ordinary" may stand anywhere in it; compare also
  // copes with a line shorter than four characters.
  if (args.compare(0, 4, "many") == 0) return ManyUsers(app, args.find("ordinary") != std::string::npos);
  MakePolicyFile({"Administrator", "Margaret", "Tom"});
  // Margaret's Programs folder, for the picker.
  CoInitialize(nullptr);
  const std::string programs = "C:\\shots-programs";
  // The empty entry comes first so the root exists before its sub-folders, as CreateDirectoryA
  // makes no missing parents.
  for (const char *dir : {"", "\\Accessories", "\\Games", "\\StartUp"})
    CreateDirectoryA((programs + dir).c_str(), nullptr);
  std::string windows = WindowsDirectory();
  CreateShortcutFile(windows + "notepad.exe", programs + "\\Accessories\\Notepad.lnk", "Notepad", "");
  CreateShortcutFile(windows + "regedit.exe", programs + "\\Accessories\\Registry.lnk", "Registry", "");
  CreateShortcutFile(windows + "winhlp32.exe", programs + "\\Games\\Help.lnk", "Help", "");
  CreateShortcutFile(windows + "explorer.exe", programs + "\\Windows Explorer.lnk", "Explorer", "");
  LoadPolicyFile();
  {
    TUsers users;
    // Dereferenced unchecked: Margaret is one of the names MakePolicyFile was given above.
    TUser &m = *users.FindUser("Margaret");
    m.SetNoRun(1);
    m.SetNoSetFolders(1);
    m.SetNoSetTaskbar(1);
    m.SetNoDOS(1);
    m.SetRestrictRun(1);
    m.SetNoDrives(1 | 8);
    m.SetNoPrinterChanges(1);
    m.SetNoNetSetup(1);
    m.SetIconFile(ProgramFolder() + "default.ico");
    m.SetProgramsFolder(programs);
    // This loop's app is a string and hides the TApplication app inside the loop.
    for (const char *app : {"quorv.exe", "qvtray.exe", "NOTEPAD.EXE", "WINWORD.EXE", "EXCEL.EXE"})
      m.AddAllowedApp(app);
  }
  UnloadPolicyFile();
  CreateDirectoryA("C:\\shots", nullptr);

  TfrmMain form;
  app.MainForm = &form;
  form.Create();
  // A user is selected so that every page shows that user's settings; the state with nothing
  // selected is shot after the loop.
  form.lvUsers.SetSelected(1);
  // Indexed by page number, so the page control must have no more pages than there are names here.
  const char *names[] = {"1-user", "2-programs", "3-restrictions", "5-drives", "6-controlpanel",
                         "7-folders"};
  for (int page = 0; page < form.PageControl1.PageCount(); ++page) {
    if (form.PageControl1.TabVisible(page)) {
      form.PageControl1.SetActivePage(page);
    } else {
      // The page has no tab: show it in place of the active one for the picture.
      ShowWindow(form.PageControl1.Page(form.PageControl1.ActivePage()).Handle, SW_HIDE);
      ShowWindow(form.PageControl1.Page(page).Handle, SW_SHOW);
    }
    if (page == TfrmMain::TabSheet7) {
      // Margaret's Programs folder with a file node selected.
      TTree2Node root = form.fvCustomFolder.Items.GetFirstNode();
      for (TTree2Node n = root.GetFirstChild(); n; n = n.GetNextSibling())
        if (n.Text() == "Accessories") {
          n.Expand(false);
          // Accessories holds the two shortcuts made above; its first child is expanded into view
          // and selected.
          if (TTree2Node file = n.GetFirstChild()) file.Select();
        }
    }
    Settle(form.Handle);
    SaveWindow(form.Handle, std::string("C:\\shots\\") + names[page] + ".bmp");
    // Hides the tabless page again so it does not lie over the page shown on the next round.
    if (!form.PageControl1.TabVisible(page)) ShowWindow(form.PageControl1.Page(page).Handle, SW_HIDE);
  }
  form.PageControl1.SetActivePage(0);
  form.lvUsers.SetSelected(-1);
  Settle(form.Handle);
  SaveWindow(form.Handle, "C:\\shots\\0-blank.bmp");

  {
    // The new-user wizard, page by page as Next reaches them.
    TfrmWizard wizard(&form);
    wizard.Create();
    wizard.Show();
    wizard.txtName.SetText("Ann");
    SendMessageA(wizard.chkNoRun.Handle, BM_SETCHECK, BST_CHECKED, 0);
    wizard.AddAllowedApp("calc.exe", "C:\\windows\\calc.exe", true);
    // Each page is shot and then Next is clicked, including once on the finish page before the
    // wizard is closed.
    for (int page = 0; page <= TfrmWizard::PageFinish; ++page) {
      Settle(wizard.Handle);
      SaveWindow(wizard.Handle, "C:\\shots\\wizard-" + std::to_string(page) + ".bmp");
      SendMessageA(wizard.cmdNext.Handle, BM_CLICK, 0, 0);
    }
    wizard.Close();
  }

  // Set before the call that opens the box; it fires every 800 ms until the box is found, then
  // stops itself, shoots, and sends IDCANCEL so that the call returns.
  SetTimer(nullptr, 0, 800, [](HWND, UINT, UINT_PTR id, DWORD) CALLBACK {
    HWND box = FindWindowA("#32770", "About Quorvane");
    if (!box) return;
    KillTimer(nullptr, id);
    Settle(box);
    SaveWindow(box, "C:\\shots\\about.bmp");
    SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
  });
  form.AboutQuorvane1Click();

  // The password dialogs, and a message box with a text too wide for the screen.
  static const char *shotName;
  static const char *shotCaption;
  auto shoot = [](const char *caption, const char *name) {
    shotName = name;
    shotCaption = caption;
    SetTimer(nullptr, 0, 800, [](HWND, UINT, UINT_PTR id, DWORD) CALLBACK {
      HWND box = FindWindowA("#32770", shotCaption);
      // Waits until the box is also visible, not merely created, before drawing it.
      if (!box || !IsWindowVisible(box)) return;
      KillTimer(nullptr, id);
      Settle(box);
      SaveWindow(box, std::string("C:\\shots\\") + shotName + ".bmp");
      SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
    });
  };
  shoot("Quorvane Password", "password");
  {
    TfrmPassword prompt(&form);
    prompt.ShowModal();
  }
  // Same caption as before; the first timer stopped itself when it closed the first dialog, so
  // just one timer is looking for it.
  shoot("Quorvane Password", "changepassword");
  {
    TfrmChangePassword change(&form);
    change.ShowModal();
  }
  shoot("Quorvane Notice", "box-long");
  // 300 'W' characters make the text wider than the screen.
  DialogService().MessageBox(form.Handle,
                             "Quorvane could not finish setting up the user \"" + std::string(300, 'W') +
                                 "\":\n\nThe user name is too long.",
                             "Quorvane Notice", MB_OK | MB_ICONERROR);

  {
    // The wizard goes through its pages as Next takes it.
    TfrmWelcomeWizard wizard(&form);
    wizard.Create();
    wizard.Show();
    wizard.txtName.SetText("Anne");
    const char *pages[] = {"ww-1-welcome", "ww-2-name", "ww-3-icon", "ww-4-finish"};
    for (const char *page : pages) {
      Settle(wizard.Handle);
      SaveWindow(wizard.Handle, std::string("C:\\shots\\") + page + ".bmp");
      // Next is called directly after each of the four shots.
      wizard.cmdNextClick();
    }
  }

  {
    // The new-shortcut wizard on both pages.
    TfrmCreateShortcut wizard(&form);
    wizard.Create();
    wizard.Show();
    wizard.txtCommandLine.SetText(WindowsDirectory() + "notepad.exe");
    for (const char *page : {"cs-1-command", "cs-2-name"}) {
      Settle(wizard.Handle);
      SaveWindow(wizard.Handle, std::string("C:\\shots\\") + page + ".bmp");
      wizard.cmdNextClick();
    }
  }

  // The selection was cleared for the blank shot, so a user is selected again before
  // SelectAllowedApp runs.
  form.lvUsers.SetSelected(1);
  SetTimer(nullptr, 0, 800, [](HWND, UINT, UINT_PTR id, DWORD) CALLBACK {
    HWND box = FindWindowA("#32770", "Add Allowed Application");
    if (!box) return;
    KillTimer(nullptr, id);
    // Margaret's folder, its first sub-folder open and its first item selected.
    HWND combo = GetDlgItem(box, IDC_ST_LSTUSERS);
    LRESULT entry = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>("Margaret"));
    // CB_SETCURSEL sends no notification, so CBN_SELCHANGE is sent by hand to make the dialog show
    // the chosen user's folder.
    SendMessageA(combo, CB_SETCURSEL, entry, 0);
    SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDC_ST_LSTUSERS, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    HWND tree = GetDlgItem(box, IDC_ST_FVTREE);
    // Root, then its first child, expanded, then that child's first child, selected; a missing
    // item comes back as 0.
    auto root = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    auto first = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, root);
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, first);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, first));
    Settle(box);
    SaveWindow(box, "C:\\shots\\picker.bmp");
    SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
  });
  std::string name, path;
  bool shortcut;
  // The timer above shoots and cancels the picker, so the name, path and shortcut flag are left
  // unused.
  SelectAllowedApp(name, path, shortcut, form, form.OpenDialog1);
  form.Close();
  CoUninitialize();
  return 0;
}
