#pragma once
// Shared by the tests of the Win 95 Folders page and the new-shortcut
// wizard: the console over one user, Ann, whose shell folders the test
// chooses, and the page's controls driven as a user would.
#include "ProgramsSupport.h"

#include "CreateShortcut.h"
#include "resource.h"

class FoldersTest : public ProgramsTest {
protected:
  using Strings = std::vector<std::string>;
  // Ann's shell folders in the page's order (Programs, Start Menu, Desktop,
  // Favorites, Recent); "" leaves one unset. The console shows Ann.
  TfrmMain &StartAnn(const Strings &folders) {
    LoadPolicyFile();
    {
      TUsers users;
      TUser &ann = users.AddUser("Ann");
      void (TUser::*set[])(const std::string &) const = {
          &TUser::SetProgramsFolder, &TUser::SetStartMenuFolder, &TUser::SetDesktopFolder,
          &TUser::SetFavoritesFolder, &TUser::SetRecentFolder};
      for (size_t i = 0; i < folders.size() && i < 5; ++i)
        if (!folders[i].empty()) (ann.*set[i])(folders[i]);
    }
    UnloadPolicyFile();
    TfrmMain &f = Start();
    PageSeen = f.PageControl1.Page(TfrmMain::TabSheet7).Handle;
    return f;
  }
  // Picks item index of comboFolders as a click in the drop-down list does.
  void Choose(TfrmMain &f, int index) {
    SendMessageA(f.comboFolders.Handle, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(GetParent(f.comboFolders.Handle), WM_COMMAND,
                 MAKEWPARAM(f.comboFolders.Id(), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(f.comboFolders.Handle));
  }
  static HWND Tree(TfrmMain &f) { return f.fvCustomFolder.Handle; }
  // The names below the node reached by names from the root.
  static Strings Below(TfrmMain &f, const Strings &names) {
    HTREEITEM item = picker::Select(Tree(f), names);
    return item ? picker::Children(Tree(f), item) : Strings{"(missing)"};
  }
  static int NodeCount(TfrmMain &f) {
    return static_cast<int>(SendMessageA(Tree(f), TVM_GETCOUNT, 0, 0));
  }
  HWND PageSeen = nullptr;
};
