// The main window's user list and settings pages: showing a user's settings
// writes nothing; every change on a page is written at once for CurrentUser.
#include "Main.h"

#include "Application.h"
#include "Exceptions.h"
#include "FolderUtils.h"
#include "Icon.h"
#include "IconChoice.h"
#include "PolicyStore.h"
#include "resource.h"
#include "Strings.h"
#include "UserSettings.h"

namespace {
const char kUnreadableValue[] = "the value \"%s\" (%s)";

// Sets Updating for its lifetime and puts the old value back, also on failure.
class TUpdating {
public:
  TUpdating() : old_(Updating) { Updating = true; }
  ~TUpdating() { Updating = old_; }

private:
  bool old_;
};

// The check boxes of the pages and the settings each shows and writes.
enum class TPage { ControlPanel, Programs, Restrictions };
struct TSwitchBox {
  TCheckBox TfrmMain::*box;
  int id;
  void (TfrmMain::*handler)();
  TPage page;
  std::vector<TSetting> writes; // in this order; the first is the one shown
  bool keptWhenBlank;           // keeps the last user's state while nobody is shown
};

using S = TSetting;
using F = TfrmMain;
// In the order in which a user's settings are shown.
const TSwitchBox kSwitchBoxes[] = {
    {&F::chkPasswordSettings, IDC_CHKPASSWORDSETTINGS, &F::chkPasswordSettingsClick, TPage::ControlPanel, {S::NoPasswordPages}, false},
    {&F::chkNetSettings, IDC_CHKNETSETTINGS, &F::chkNetSettingsClick, TPage::ControlPanel, {S::NoNetSetup}, false},
    {&F::chkRestrictSystem, IDC_CHKRESTRICTSYSTEM, &F::chkRestrictSystemClick, TPage::ControlPanel, {S::NoSystemPages}, false},
    {&F::chkPrinters, IDC_CHKPRINTERS, &F::chkPrintersClick, TPage::ControlPanel, {S::NoPrinterChanges}, false},
    {&F::chkRestrictDisplay, IDC_CHKRESTRICTDISPLAY, &F::chkRestrictDisplayClick, TPage::ControlPanel, {S::NoDispSettingsPage}, false},
    {&F::chkRestrictApps, IDC_CHKRESTRICTAPPS, &F::chkRestrictAppsClick, TPage::Programs, {S::RestrictRun}, false},
    {&F::chkNoRegEdit, IDC_CHKNOREGEDIT, &F::chkNoRegEditClick, TPage::Restrictions, {S::DisableRegistryTools}, false},
    // Also sets the five Control Panel values; their boxes are read afresh
    // the next time a user is shown.
    {&F::chkNoConfigure, IDC_CHKNOCONFIGURE, &F::chkNoConfigureClick, TPage::Restrictions, {S::NoConfigure}, true},
    {&F::chkNoSDOM, IDC_CHKNOSDOM, &F::chkNoSDOMClick, TPage::Restrictions, {S::NoRealMode}, false},
    {&F::chkNoDOS, IDC_CHKNODOS, &F::chkNoDOSClick, TPage::Restrictions, {S::NoDOS}, false},
    {&F::chkNoRun, IDC_CHKNORUN, &F::chkNoRunClick, TPage::Restrictions, {S::NoRun}, false},
    {&F::chkNoSettings, IDC_CHKNOSETTINGS, &F::chkNoSettingsClick, TPage::Restrictions, {S::NoSetFolders, S::NoSetTaskbar}, false},
    {&F::chkNoFind, IDC_CHKNOFIND, &F::chkNoFindClick, TPage::Restrictions, {S::NoFind}, false},
    {&F::chkNoDesktop, IDC_CHKNODESKTOP, &F::chkNoDesktopClick, TPage::Restrictions, {S::NoDesktop}, false},
};

// What one user's settings that cannot be read do to the pages: their
// controls show nothing and take no input, and one message names them all.
struct TUnreadable {
  std::vector<TControl *> controls;
  std::vector<std::string> reasons;
  // Runs read; a failure is noted against control.
  template <class Read> void Try(TControl &control, Read read) {
    try {
      read();
    } catch (const ERegistryException &e) {
      controls.push_back(&control);
      reasons.push_back(UnreadableReason(e));
    }
  }
};

// Ticks the box when its first setting is 1 for user; one that cannot be
// read leaves it unticked and is noted. The caller holds Updating.
void ShowSwitch(TfrmMain &form, const TSwitchBox &b, const TUser &user, TUnreadable &bad) {
  TCheckBox &box = form.*b.box;
  box.SetChecked(false);
  bad.Try(box, [&] { box.SetChecked(user.GetInt(b.writes.front()) == 1); });
}

// Shows each box of page for user.
void ShowSwitches(TfrmMain &form, const TUser &user, TPage page, TUnreadable &bad) {
  for (const TSwitchBox &b : kSwitchBoxes)
    if (b.page == page) ShowSwitch(form, b, user, bad);
}

// A list view of the main window's size shows about twenty users; a list of
// up to this many is read whole before it is shown.
const int kPicturesAtOnce = 100;

// Bits 0 to 25 stand for A to Z; Windows looks at no others.
const int kAllDrives = 0x03FFFFFF;
} // namespace

std::string UnreadableReason(const ERegistryException &e) {
  return e.ValueName.empty() ? std::string(e.what())
                             : Format(kUnreadableValue, e.ValueName.c_str(), e.what());
}

void TfrmMain::SayUnreadable(const std::vector<std::string> &reasons) {
  if (!CurrentUser) return;
  std::string list;
  for (const std::string &r : reasons) list += "\n    " + r;
  Application->MessageBox(Format(kUnreadableSettings, CurrentUser->Name.c_str(),
                                 PolicyFileName.c_str(), list.c_str()),
                          Application->Title(), MB_OK | MB_ICONWARNING);
}

int DriveBit(const std::string &itemText) {
  if (itemText.empty()) return 0;
  char letter = UpperCaseAZ(itemText.substr(0, 1))[0];
  return letter >= 'A' && letter <= 'Z' ? 1 << (letter - 'A') : 0;
}

void TfrmMain::AttachUserPage() {
  lvUsers.OnChange = [this] { lvUsersChange(); };
  lvUsers.OnItemImage = [this](int index) { return ListPictures.ImageOf(index); };
  HWND user = PageControl1.Page(TabSheet1).Handle;
  lblName.Attach(*this, IDC_LBLNAME, user);
  bevelIcon.Attach(*this, IDC_BEVELICON, user);
  imgUserIcon.Attach(*this, IDC_IMGUSERICON, user);
  SendMessageA(lblName.Handle, WM_SETFONT, SendMessageA(lblSelection.Handle, WM_GETFONT, 0, 0), 0);
  imgUserIcon.OnClick = [this] { GetUserIcon(); };
  imgUserIcon.OnDblClick = [this] { GetUserIcon(); };
  imgUserIcon.OnMouseDown = [this] { IconMouseDown(); };
  imgUserIcon.OnMouseUp = [this] { IconMouseUp(); };
}

void TfrmMain::CompletePages() {
  if (pagesComplete_) return;
  // Made in tab order, as a form makes its pages.
  for (int page = TabSheet2; page <= TabSheet7; ++page) PageControl1.Page(page);
  lstHideDrives.Attach(*this, IDC_LSTHIDEDRIVES, PageControl1.Page(TabSheet5).Handle);
  lstHideDrives.OnClick = [this] { lstHideDrivesClick(); };

  for (const TSwitchBox &b : kSwitchBoxes) {
    int page = b.page == TPage::ControlPanel ? TabSheet6
               : b.page == TPage::Programs   ? TabSheet2
                                             : TabSheet3;
    (this->*b.box).Attach(*this, b.id, PageControl1.Page(page).Handle);
    auto handler = b.handler;
    (this->*b.box).OnClick = [this, handler] { (this->*handler)(); };
  }
  AttachPrograms();
  AttachFolders();
  EnableUserControls(false);
  // Neither the hints' window nor the switch's pictures are seen before the
  // password is right.
  Hints.Add(imgOnOff.Handle, "Click Here to Turn Quorvane On and Off");
  Hints.Add(imgUserIcon.Handle, "Click Here to Select Another User Icon");
  imgOn.SetHandle(LoadIconRes(IDI_ON));
  imgOff.SetHandle(LoadIconRes(IDI_OFF));
  // Only now: a try that failed half way is made again, and its failure met.
  pagesComplete_ = true;
}

void TfrmMain::EnableUserControls(bool enabled) {
  enabled = enabled && !readOnly_;
  imgUserIcon.SetEnabled(enabled);
  lstHideDrives.SetEnabled(enabled);
  for (const TSwitchBox &b : kSwitchBoxes) (this->*b.box).SetEnabled(enabled);
  btnAddApplication.SetEnabled(enabled);
  btnRemoveApplication.SetEnabled(enabled);
}

void TfrmMain::RefreshUserList() {
  TUpdating updating;
  int count = Users ? Users->Count() : 0;
  ListPictures.Start(count, [](int i) {
    try {
      return Users ? Users->Items(i).GetIconFile() : std::string();
    } catch (const ERegistryException &) {
      // Listed with the default picture; showing the user says what is wrong.
      return std::string();
    }
  });
  lvUsers.Clear();
  ClearData();
  warnedFor_.clear();
  lvUsers.BeginUpdate(count);
  try {
    for (int i = 0; i < count; ++i) lvUsers.Add(Users->Items(i).Name, TListView::ImageLater);
  } catch (...) {
    lvUsers.EndUpdate();
    throw;
  }
  lvUsers.EndUpdate();
  // More than a screenful at once; the rest as the view draws them, or when
  // the console is idle (RefreshUserList leaves that to the message loop).
  ListPictures.ReadMore(kPicturesAtOnce);
  // With no user selected the pages' controls are greyed: one that had the
  // keyboard's focus took it along, and Tab would reach nothing.
  HWND focus = GetFocus();
  if (GetActiveWindow() == Handle &&
      (!focus || !IsChild(Handle, focus) || !IsWindowEnabled(focus) || !IsWindowVisible(focus)))
    SendMessageA(Handle, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(lvUsers.Handle), TRUE);
}

void TfrmMain::lvUsersChange() {
  if (Updating) return;
  if (IgnoreChanges()) {
    warnedFor_.clear(); // the next selection is a new one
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
  for (const TSwitchBox &b : kSwitchBoxes)
    if (!b.keptWhenBlank) (this->*b.box).SetChecked(false);
  for (int i = 0; i < lstHideDrives.Count(); ++i) lstHideDrives.SetSelected(i, false);
  ClearApplicationList();
  lstApplications.SetEnabled(false);
  ClearFolderPage();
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
  TUnreadable bad;
  {
    TUpdating updating;
    ShowSwitches(*this, *CurrentUser, TPage::ControlPanel, bad);
    bad.Try(lstHideDrives, [&] { ShowHiddenDrives(CurrentUser->GetNoDrives()); });
    ShowSwitches(*this, *CurrentUser, TPage::Programs, bad);
    lstApplications.SetEnabled(chkRestrictApps.Checked());
    bad.Try(lstApplications, [&] { FillApplicationList(); });
    ShowSwitches(*this, *CurrentUser, TPage::Restrictions, bad);
  }
  lblName.SetCaption(CurrentUser->Name);
  // Only a user shown whole can be changed; a setting that could not be read
  // shows nothing and cannot be changed from here.
  EnableUserControls(true);

  std::string iconFile;
  bad.Try(imgUserIcon, [&] { iconFile = CurrentUser->GetIconFile(); });
  if (!iconFile.empty()) {
    try {
      imgUserIcon.Picture.LoadFromFile(iconFile);
    } catch (const std::exception &) {
      // Showing a user says nothing of a picture that cannot be loaded: the
      // user list shows the default picture for it already, and choosing
      // another icon reports its own failure.
      imgUserIcon.Picture.Clear();
    }
  }
  imgUserIcon.Changed();
  for (TControl *c : bad.controls) c->SetEnabled(false);
  // Updating is clear again: the page shows the user's folder.
  std::string folder = FillFolderPage();
  if (!folder.empty()) bad.reasons.push_back(folder);
  // The list view reports one selection several times; it is said once.
  if (!bad.reasons.empty() && warnedFor_ != CurrentUser->Name) SayUnreadable(bad.reasons);
  warnedFor_ = CurrentUser->Name;
}

void TfrmMain::ShowHiddenDrives(int mask) {
  for (int i = 0; i < lstHideDrives.Count(); ++i)
    lstHideDrives.SetSelected(i, (mask & DriveBit(lstHideDrives.Text(i))) != 0);
}

void TfrmMain::GetUserIcon() {
  if (IgnoreChanges() || !CurrentUser || readOnly_) return;
  OpenDialog1.InitialDir = UserIconFolder();
  OpenDialog1.Filter = kIconFilter;
  OpenDialog1.Options = ofFileMustExist;
  if (!OpenDialog1.Execute(Handle)) return;
  std::string name = lblName.Caption();
  std::string file = OpenDialog1.FileName;
  // A file that is no picture is refused as the wizards refuse it, before
  // anything is stored: the page keeps the picture it had.
  std::string shown;
  if (!TakeIconFile(imgUserIcon, file, shown)) return;
  CurrentUser->SetIconFile(file);
  RefreshUserList();
  for (int i = 0; i < lvUsers.Count(); ++i)
    if (lvUsers.ItemCaption(i) == name) {
      lvUsers.SetSelected(i);
      break;
    }
}

void TfrmMain::IconMouseDown() { bevelIcon.SetStyle(TBevel::bsLowered); }
void TfrmMain::IconMouseUp() { bevelIcon.SetStyle(TBevel::bsRaised); }

bool TfrmMain::SwitchClick(const TCheckBox &box) {
  if (IgnoreChanges() || !CurrentUser) return false;
  int v = box.Checked() ? 1 : 0;
  for (const TSwitchBox &b : kSwitchBoxes) {
    if (&(this->*b.box) != &box) continue;
    if (readOnly_) {
      // Nothing is written in a read-only run; the box keeps showing the file.
      TUpdating updating;
      TUnreadable bad;
      ShowSwitch(*this, b, *CurrentUser, bad);
      return false;
    }
    try {
      for (TSetting s : b.writes) CurrentUser->SetInt(s, v);
    } catch (const std::exception &) {
      // The box shows what the file holds, not what could not be stored.
      TUpdating updating;
      TUnreadable bad;
      ShowSwitch(*this, b, *CurrentUser, bad);
      if (!bad.controls.empty()) (this->*b.box).SetEnabled(false);
      throw;
    }
  }
  return true;
}

void TfrmMain::lstHideDrivesClick() {
  if (IgnoreChanges() || !CurrentUser) return;
  if (readOnly_) {
    TUpdating updating;
    ShowHiddenDrives(CurrentUser->GetNoDrives());
    return;
  }
  // Drives that the list does not show now (a network drive not connected,
  // a card not in) keep their bits.
  int mask = CurrentUser->GetNoDrives() & kAllDrives;
  for (int i = 0; i < lstHideDrives.Count(); ++i) {
    int bit = DriveBit(lstHideDrives.Text(i));
    mask = lstHideDrives.Selected(i) ? (mask | bit) : (mask & ~bit);
  }
  try {
    CurrentUser->SetNoDrives(mask);
  } catch (const std::exception &) {
    TUpdating updating;
    ShowHiddenDrives(CurrentUser->GetNoDrives());
    throw;
  }
}

void TfrmMain::chkRestrictAppsClick() {
  if (SwitchClick(chkRestrictApps)) lstApplications.SetEnabled(chkRestrictApps.Checked());
}
void TfrmMain::chkNoRunClick() { SwitchClick(chkNoRun); }
void TfrmMain::chkNoFindClick() { SwitchClick(chkNoFind); }
void TfrmMain::chkNoSettingsClick() { SwitchClick(chkNoSettings); }
void TfrmMain::chkNoDesktopClick() { SwitchClick(chkNoDesktop); }
void TfrmMain::chkNoRegEditClick() { SwitchClick(chkNoRegEdit); }
void TfrmMain::chkNoDOSClick() { SwitchClick(chkNoDOS); }
void TfrmMain::chkNoSDOMClick() { SwitchClick(chkNoSDOM); }
void TfrmMain::chkNoConfigureClick() { SwitchClick(chkNoConfigure); }
void TfrmMain::chkRestrictDisplayClick() { SwitchClick(chkRestrictDisplay); }
void TfrmMain::chkPrintersClick() { SwitchClick(chkPrinters); }
void TfrmMain::chkRestrictSystemClick() { SwitchClick(chkRestrictSystem); }
void TfrmMain::chkNetSettingsClick() { SwitchClick(chkNetSettings); }
void TfrmMain::chkPasswordSettingsClick() { SwitchClick(chkPasswordSettings); }
