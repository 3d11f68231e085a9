// The main window's user list and settings pages: showing a user's settings
// writes nothing; every change on a page is written at once for CurrentUser.
#include "Main.h"

#include "Application.h"
#include "FolderUtils.h"
#include "Icon.h"
#include "PolicyStore.h"
#include "resource.h"
#include "Strings.h"
#include "UserSettings.h"

namespace {
const char kDefaultIcon[] = "default.ico";
const char kUserIconFolder[] = "UserIcon";
const char kIconFilter[] = "Icon files(*.ico)|*.ICO";

// Sets Updating for its lifetime and puts the old value back, also on failure.
class TUpdating {
public:
  TUpdating() : old_(Updating) { Updating = true; }
  ~TUpdating() { Updating = old_; }

private:
  bool old_;
};

void ShowSwitch(TCheckBox &box, int stored) { box.SetChecked(stored == 1); }

// The hidden-drive bit of a drive list item: its text begins with the letter.
int DriveBit(const std::string &itemText) {
  if (itemText.empty()) return 0;
  char letter = UpperCaseAZ(itemText.substr(0, 1))[0];
  return letter >= 'A' && letter <= 'Z' ? 1 << (letter - 'A') : 0;
}

// Bits 0 to 25 stand for A to Z; Windows looks at no others.
const int kAllDrives = 0x03FFFFFF;
} // namespace

void TfrmMain::AttachPages() {
  lvUsers.OnChange = [this] { lvUsersChange(); };
  HWND user = PageControl1.Page(TabSheet1).Handle;
  lblName.Attach(*this, IDC_LBLNAME, user);
  bevelIcon.Attach(*this, IDC_BEVELICON, user);
  imgUserIcon.Attach(*this, IDC_IMGUSERICON, user);
  SendMessageA(lblName.Handle, WM_SETFONT, SendMessageA(lblSelection.Handle, WM_GETFONT, 0, 0), 0);
  Hints.Add(imgUserIcon.Handle, "Click Here to Select Another User Icon");
  imgUserIcon.OnClick = [this] { GetUserIcon(); };
  imgUserIcon.OnDblClick = [this] { GetUserIcon(); };
  imgUserIcon.OnMouseDown = [this] { IconMouseDown(); };
  imgUserIcon.OnMouseUp = [this] { IconMouseUp(); };

  chkRestrictApps.Attach(*this, IDC_CHKRESTRICTAPPS, PageControl1.Page(TabSheet2).Handle);
  chkRestrictApps.OnClick = [this] { chkRestrictAppsClick(); };

  lstHideDrives.Attach(*this, IDC_LSTHIDEDRIVES, PageControl1.Page(TabSheet5).Handle);
  lstHideDrives.OnClick = [this] { lstHideDrivesClick(); };

  HWND restrictions = PageControl1.Page(TabSheet3).Handle;
  struct {
    TCheckBox &box;
    int id;
    void (TfrmMain::*handler)();
  } boxes[] = {
      {chkNoRun, IDC_CHKNORUN, &TfrmMain::chkNoRunClick},
      {chkNoFind, IDC_CHKNOFIND, &TfrmMain::chkNoFindClick},
      {chkNoSettings, IDC_CHKNOSETTINGS, &TfrmMain::chkNoSettingsClick},
      {chkNoDesktop, IDC_CHKNODESKTOP, &TfrmMain::chkNoDesktopClick},
      {chkNoRegEdit, IDC_CHKNOREGEDIT, &TfrmMain::chkNoRegEditClick},
      {chkNoDOS, IDC_CHKNODOS, &TfrmMain::chkNoDOSClick},
      {chkNoSDOM, IDC_CHKNOSDOM, &TfrmMain::chkNoSDOMClick},
      {chkNoConfigure, IDC_CHKNOCONFIGURE, &TfrmMain::chkNoConfigureClick},
      {chkRestrictDisplay, IDC_CHKRESTRICTDISPLAY, &TfrmMain::chkRestrictDisplayClick},
      {chkPrinters, IDC_CHKPRINTERS, &TfrmMain::chkPrintersClick},
      {chkRestrictSystem, IDC_CHKRESTRICTSYSTEM, &TfrmMain::chkRestrictSystemClick},
      {chkNetSettings, IDC_CHKNETSETTINGS, &TfrmMain::chkNetSettingsClick},
      {chkPasswordSettings, IDC_CHKPASSWORDSETTINGS, &TfrmMain::chkPasswordSettingsClick},
  };
  HWND controlPanel = PageControl1.Page(TabSheet6).Handle;
  for (auto &b : boxes) {
    b.box.Attach(*this, b.id, b.id >= IDC_CHKRESTRICTDISPLAY ? controlPanel : restrictions);
    auto handler = b.handler;
    b.box.OnClick = [this, handler] { (this->*handler)(); };
  }
  EnableUserControls(false);
}

void TfrmMain::EnableUserControls(bool enabled) {
  for (TControl *c : std::initializer_list<TControl *>{
           &imgUserIcon, &lstHideDrives, &chkRestrictApps, &chkNoRun, &chkNoFind, &chkNoSettings, &chkNoDesktop,
           &chkNoRegEdit, &chkNoDOS, &chkNoSDOM, &chkNoConfigure, &chkRestrictDisplay, &chkPrinters,
           &chkRestrictSystem, &chkNetSettings, &chkPasswordSettings})
    c->SetEnabled(enabled);
}

void TfrmMain::RefreshUserList() {
  TUpdating updating;
  LargeUsers.Clear();
  lvUsers.Clear();
  ClearData();
  TIcon icon;
  GetLargeFileIcon(ProgramFolder() + kDefaultIcon, icon);
  // When the default picture gives no icon, users without their own show none.
  int defaultImage = icon.Empty() ? -1 : LargeUsers.AddIcon(icon.Handle());
  lvUsers.BeginUpdate(Users ? Users->Count() : 0);
  try {
    for (int i = 0; Users && i < Users->Count(); ++i) {
      const TUser &user = Users->Items(i);
      std::string iconFile = user.GetIconFile();
      icon.SetHandle(nullptr);
      if (!iconFile.empty()) GetLargeFileIcon(iconFile, icon);
      lvUsers.Add(user.Name, icon.Empty() ? defaultImage : LargeUsers.AddIcon(icon.Handle()));
    }
  } catch (...) {
    lvUsers.EndUpdate();
    throw;
  }
  lvUsers.EndUpdate();
}

void TfrmMain::lvUsersChange() {
  if (Updating) return;
  if (IgnoreChanges()) {
    // Nothing is selected any more: the pages must not look as if a click
    // on them would still change somebody.
    ClearData();
    return;
  }
  ShowUserSettings();
}

void TfrmMain::ClearData() {
  TUpdating updating;
  CurrentUser = nullptr;
  EnableUserControls(false);
  lblName.SetCaption("");
  imgUserIcon.Picture.Clear();
  imgUserIcon.Changed();
  for (TCheckBox *box : {&chkNoRun, &chkNoFind, &chkNoDesktop, &chkNoSettings, &chkNoRegEdit,
                         &chkNoDOS, &chkNoSDOM, &chkRestrictApps, &chkRestrictDisplay})
    box->SetChecked(false);
  for (int i = 0; i < lstHideDrives.Count(); ++i) lstHideDrives.SetSelected(i, false);
  for (TCheckBox *box : {&chkPrinters, &chkRestrictSystem, &chkNetSettings, &chkPasswordSettings})
    box->SetChecked(false);
  lblSelection.SetCaption("");
}

void TfrmMain::ShowUserSettings() {
  ClearData();
  int sel = lvUsers.Selected();
  if (sel < 0 || !Users) return;
  std::string caption = lvUsers.ItemCaption(sel);
  CurrentUser = Users->FindUser(caption);
  if (!CurrentUser) return;
  lblSelection.SetCaption(caption);
  {
    TUpdating updating;
    ShowSwitch(chkPasswordSettings, CurrentUser->GetNoPasswordPages());
    ShowSwitch(chkNetSettings, CurrentUser->GetNoNetSetup());
    ShowSwitch(chkRestrictSystem, CurrentUser->GetNoSystemPages());
    ShowSwitch(chkPrinters, CurrentUser->GetNoPrinterChanges());
    ShowSwitch(chkRestrictDisplay, CurrentUser->GetNoDispSettingsPage());
    int hidden = CurrentUser->GetNoDrives();
    for (int i = 0; i < lstHideDrives.Count(); ++i)
      lstHideDrives.SetSelected(i, (hidden & DriveBit(lstHideDrives.Text(i))) != 0);
    ShowSwitch(chkRestrictApps, CurrentUser->GetRestrictRun());
    ShowSwitch(chkNoRegEdit, CurrentUser->GetDisableRegistryTools());
    ShowSwitch(chkNoConfigure, CurrentUser->GetNoConfigure());
    ShowSwitch(chkNoSDOM, CurrentUser->GetNoRealMode());
    ShowSwitch(chkNoDOS, CurrentUser->GetNoDOS());
    ShowSwitch(chkNoRun, CurrentUser->GetNoRun());
    ShowSwitch(chkNoSettings, CurrentUser->GetNoSetFolders());
    ShowSwitch(chkNoFind, CurrentUser->GetNoFind());
    ShowSwitch(chkNoDesktop, CurrentUser->GetNoDesktop());
  }
  lblName.SetCaption(CurrentUser->Name);
  // Only a user shown whole can be changed.
  EnableUserControls(true);

  std::string iconFile = CurrentUser->GetIconFile();
  if (!iconFile.empty()) {
    try {
      imgUserIcon.Picture.LoadFromFile(iconFile);
    } catch (const std::exception &) {
      imgUserIcon.Picture.Clear();
    }
  }
  imgUserIcon.Changed();
}

void TfrmMain::GetUserIcon() {
  if (IgnoreChanges() || !CurrentUser) return;
  OpenDialog1.InitialDir = ProgramFolder() + kUserIconFolder;
  OpenDialog1.Filter = kIconFilter;
  OpenDialog1.Options = ofFileMustExist;
  if (!OpenDialog1.Execute(Handle)) return;
  std::string name = lblName.Caption();
  std::string file = OpenDialog1.FileName;
  CurrentUser->SetIconFile(file);
  // A file that is no picture ends here, with the loader's message: the name
  // is stored, the page keeps the picture it had.
  imgUserIcon.Picture.LoadFromFile(file);
  imgUserIcon.Changed();
  RefreshUserList();
  for (int i = 0; i < lvUsers.Count(); ++i)
    if (lvUsers.ItemCaption(i) == name) {
      lvUsers.SetSelected(i);
      break;
    }
}

void TfrmMain::IconMouseDown() { bevelIcon.SetStyle(TBevel::bsLowered); }
void TfrmMain::IconMouseUp() { bevelIcon.SetStyle(TBevel::bsRaised); }

bool TfrmMain::SwitchClick(const TCheckBox &box, void (TUser::*set)(int) const,
                           void (TUser::*set2)(int) const) {
  if (IgnoreChanges() || !CurrentUser) return false;
  int v = box.Checked() ? 1 : 0;
  (CurrentUser->*set)(v);
  if (set2) (CurrentUser->*set2)(v);
  return true;
}

void TfrmMain::lstHideDrivesClick() {
  if (IgnoreChanges() || !CurrentUser) return;
  // Drives that the list does not show now (a network drive not connected,
  // a card not in) keep their bits.
  int mask = CurrentUser->GetNoDrives() & kAllDrives;
  for (int i = 0; i < lstHideDrives.Count(); ++i) {
    int bit = DriveBit(lstHideDrives.Text(i));
    mask = lstHideDrives.Selected(i) ? (mask | bit) : (mask & ~bit);
  }
  CurrentUser->SetNoDrives(mask);
}

void TfrmMain::chkRestrictAppsClick() { SwitchClick(chkRestrictApps, &TUser::SetRestrictRun); }
void TfrmMain::chkNoRunClick() { SwitchClick(chkNoRun, &TUser::SetNoRun); }
void TfrmMain::chkNoFindClick() { SwitchClick(chkNoFind, &TUser::SetNoFind); }
void TfrmMain::chkNoSettingsClick() {
  SwitchClick(chkNoSettings, &TUser::SetNoSetFolders, &TUser::SetNoSetTaskbar);
}
void TfrmMain::chkNoDesktopClick() { SwitchClick(chkNoDesktop, &TUser::SetNoDesktop); }
void TfrmMain::chkNoRegEditClick() { SwitchClick(chkNoRegEdit, &TUser::SetDisableRegistryTools); }
void TfrmMain::chkNoDOSClick() { SwitchClick(chkNoDOS, &TUser::SetNoDOS); }
void TfrmMain::chkNoSDOMClick() { SwitchClick(chkNoSDOM, &TUser::SetNoRealMode); }
// Also sets the five Control Panel values; their hidden boxes are read
// afresh the next time a user is shown.
void TfrmMain::chkNoConfigureClick() { SwitchClick(chkNoConfigure, &TUser::SetNoConfigure); }
void TfrmMain::chkRestrictDisplayClick() {
  SwitchClick(chkRestrictDisplay, &TUser::SetNoDispSettingsPage);
}
void TfrmMain::chkPrintersClick() { SwitchClick(chkPrinters, &TUser::SetNoPrinterChanges); }
void TfrmMain::chkRestrictSystemClick() { SwitchClick(chkRestrictSystem, &TUser::SetNoSystemPages); }
void TfrmMain::chkNetSettingsClick() { SwitchClick(chkNetSettings, &TUser::SetNoNetSetup); }
void TfrmMain::chkPasswordSettingsClick() {
  SwitchClick(chkPasswordSettings, &TUser::SetNoPasswordPages);
}
