/*
 * Runs the first-start welcome wizard and, once it is finished, creates the first console user and
 * switches lockdown on. The wizard moves through four pages with hidden tabs using Next and Back.
 * It checks the typed name on leaving the name page and keeps the chosen icon file in IconFile_;
 * Finish copies the name and closes with mrOk. FirstRunSetup reads both values after the window is
 * gone. It then runs CreateFirstUser, TurnOn and FinishAddingUser in that order, and the user is
 * added as ToBeFinished before any other step.
 */
#include "WelcomeWizard.h"

#include "Application.h"
#include "Dialogs.h"
#include "FolderUtils.h"
#include "HVRegistry.h"
#include "IconChoice.h"
#include "Lockdown.h"
#include "Main.h"
#include "Strings.h"
#include "UserSettings.h"
#include "WaitCursor.h"
#include "WelcomeWizardRes.h"
#include "resource.h"


namespace {
const char kCaption[] = "Welcome Wizard";
const char kTitle[] = "Welcome to Quorvane!";
const char kNoName[] = "You must enter a user name";
const char kSetupFailed[] =
    "Quorvane could not finish setting up the user \"%s\":\n\n%s\n\nWhat was set up so far is "
    "kept, but the Windows 95 restrictions have not been switched on. Quorvane will close now; "
    "when it starts again it offers to remove the unfinished user, or to keep it so that you can "
    "check its settings and then switch the restrictions on.";
const COLORREF kMaroon = RGB(128, 0, 0);

} // namespace

TfrmWelcomeWizard::TfrmWelcomeWizard(TForm *owner) : TForm(IDD_WELCOMEWIZARD, owner) {}

TfrmWelcomeWizard::~TfrmWelcomeWizard() {
  // Each handle is freed only when it is non-null, so a wizard whose OnInit never ran is destroyed
  // without freeing anything.
  if (titleFont_) DeleteObject(titleFont_);
  if (boldFont_) DeleteObject(boldFont_);
  if (icon_) DestroyIcon(icon_);
}

void TfrmWelcomeWizard::OnInit() {
  SetClientSize(471, 298);
  // Kept in icon_ until the destructor, because WM_SETICON hands the window the handle without a
  // copy.
  icon_ = static_cast<HICON>(LoadImageA(Application->Instance(), MAKEINTRESOURCEA(IDI_QUORV),
                                        IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
  SendMessageA(Handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  cmdFinish.Attach(*this, IDC_WW_FINISH);
  cmdNext.Attach(*this, IDC_WW_NEXT);
  cmdBack.Attach(*this, IDC_WW_BACK);
  cmdCancel.Attach(*this, IDCANCEL);
  cmdHelp.Attach(*this, IDC_WW_HELP);
  cmdFinish.OnClick = [this] { cmdFinishClick(); };
  cmdNext.OnClick = [this] { cmdNextClick(); };
  cmdBack.OnClick = [this] { cmdBackClick(); };
  cmdCancel.OnClick = [this] { SetModalResult(mrCancel); };
  cmdHelp.OnClick = [this] { cmdHelpClick(); };

  PageControl1.Attach(*this, IDC_WW_PAGES);
  PageControl1.SetTabsHidden();
  // The page positions 0 to 3 follow this order: Next and Back move by index, and Finish is
  // enabled only at the last position.
  HWND welcome = PageControl1.AddPage(IDD_WW_WELCOME, "TabSheet1").Handle;
  HWND name = PageControl1.AddPage(IDD_WW_NAME, "PageName").Handle;
  HWND icon = PageControl1.AddPage(IDD_WW_ICON, "TabSheet3").Handle;
  HWND finish = PageControl1.AddPage(IDD_WW_FINISH, "TabSheet4").Handle;

  // Each control is attached to its dialog item on the page that holds it.
  struct {
    TControl &control;
    int id;
    HWND page;
  } controls[] = {
      {Shape1, IDC_WW_SHAPE1, welcome},        {lblTitle, IDC_WW_LBLTITLE, welcome},
      {Label15, IDC_WW_LABEL15, welcome},      {Label1, IDC_WW_LABEL1, welcome},
      {Label2, IDC_WW_LABEL2, welcome},        {Label3, IDC_WW_LABEL3, welcome},
      {Label4, IDC_WW_LABEL4, name},           {txtName, IDC_WW_TXTNAME, name},
      {Label5, IDC_WW_LABEL5, name},           {Label6, IDC_WW_LABEL6, name},
      {Label10, IDC_WW_LABEL10, name},         {Label7, IDC_WW_LABEL7, icon},
      {bevelIcon, IDC_WW_BEVELICON, icon},     {imgUserIcon, IDC_WW_IMGUSERICON, icon},
      {cmdBrowseIcon, IDC_WW_BROWSEICON, icon}, {lstviewIcons, IDC_WW_LSTVIEWICONS, icon},
      {Label8, IDC_WW_LABEL8, icon},           {Label9, IDC_WW_LABEL9, icon},
      {Shape2, IDC_WW_SHAPE2, finish},         {Label11, IDC_WW_LABEL11, finish},
      {Label14, IDC_WW_LABEL14, finish},       {Label12, IDC_WW_LABEL12, finish},
      {Label19, IDC_WW_LABEL19, finish},       {Label13, IDC_WW_LABEL13, finish},
  };
  for (auto &c : controls) {
    // The file view hands it its icon lists: its own Attach.
    if (&c.control == &lstviewIcons)
      lstviewIcons.Attach(*this, c.id, c.page);
    else
      c.control.Attach(*this, c.id, c.page);
  }

  Shape1.SetBrushColor(kMaroon);
  Shape2.SetBrushColor(kMaroon);
  // Both fonts belong to the wizard and are deleted in its destructor, after the labels that draw
  // with them.
  titleFont_ = BannerFont();
  boldFont_ = BoldFont(Handle);
  for (TBannerLabel *l : {&lblTitle, &Label11}) l->Font = titleFont_;
  lblTitle.Shadow = &Label15;
  lblTitle.Band = &Shape1;
  Label11.Shadow = &Label14;
  Label11.Band = &Shape2;
  Label11.Vertical = true;
  for (TLabel *l : {&Label5, &Label8})
    SendMessageA(l->Handle, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_), 0);
  bevelIcon.SetStyle(TBevel::bsLowered);
  // A limit of 0 lifts the edit box's default length limit; the name's rules are left to
  // NameAccepted.
  SendMessageA(txtName.Handle, EM_SETLIMITTEXT, 0, 0);

  cmdBrowseIcon.OnClick = [this] { cmdBrowseIconClick(); };
  lstviewIcons.OnChange = [this] { lstviewIconsChange(); };
  OpenDialog1.InitialDir = UserIconFolder();
  OpenDialog1.Options = ofFileMustExist;
}

// Starts on the first page with only Next enabled and default. If the icon folder holds any file,
// the first one is selected and taken, so an icon is chosen even if the icon page is never
// changed.
void TfrmWelcomeWizard::FormCreate() {
  PageControl1.SetActivePage(TabSheet1);
  cmdFinish.SetEnabled(false);
  cmdNext.SetEnabled(true);
  SetDefaultButton(cmdNext);
  cmdBack.SetEnabled(false);
  SetCaption(kCaption);
  lblTitle.SetCaption(kTitle);
  lstviewIcons.SetDirectory(UserIconFolder());
  if (lstviewIcons.Count() > 0) {
    lstviewIcons.SetSelected(0);
    SelectIcon();
  }
}

// Enter follows DM_SETDEFID, and only one of Finish and Next carries the default frame at a time.
void TfrmWelcomeWizard::SetDefaultButton(TButton &button) {
  SendMessageA(Handle, DM_SETDEFID, static_cast<WPARAM>(button.Id()), 0);
  // The frame of the default button moves with it.
  for (TButton *b : {&cmdFinish, &cmdNext})
    SendMessageA(b->Handle, BM_SETSTYLE, b == &button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

bool TfrmWelcomeWizard::NameAccepted() {
  std::string name = txtName.Text();
  // A name that is blank after trimming is refused before the user rules; the untrimmed text is
  // what gets checked and kept.
  if (Trim(name).empty()) {
    ShowMessage(kNoName);
    return false;
  }
  // Every rule that creating the user applies, so that Finish cannot fail on
  // the name once the wizard has closed.
  std::string problem = Users ? Users->CheckNewUserName(name) : CheckUserName(name);
  if (!problem.empty()) {
    ShowMessage(problem);
    return false;
  }
  return true;
}

// Only the name page guards Next: the wizard stays there with the box focused until NameAccepted
// passes. Example: with four pages, Next from page 2 goes to page 3, which is PageCount()-1, so
// Finish is enabled and made default and Next is disabled.
void TfrmWelcomeWizard::cmdNextClick() {
  int page = PageControl1.ActivePage();
  if (page == PageName && !NameAccepted()) {
    txtName.SetFocus();
    return;
  }
  if (page + 1 >= PageControl1.PageCount()) return;
  PageControl1.SetActivePage(++page);
  cmdBack.SetEnabled(true);
  if (page == PageControl1.PageCount() - 1) {
    cmdFinish.SetEnabled(true);
    SetDefaultButton(cmdFinish);
    cmdNext.SetEnabled(false);
  }
  PageControl1.FocusPage();
}

// Back from any page re-enables Next as the default and disables Finish, because only the last
// page finishes; Back disables itself on reaching page 0.
void TfrmWelcomeWizard::cmdBackClick() {
  int page = PageControl1.ActivePage();
  if (page <= 0) return;
  PageControl1.SetActivePage(--page);
  cmdNext.SetEnabled(true);
  SetDefaultButton(cmdNext);
  cmdFinish.SetEnabled(false);
  if (page == 0) cmdBack.SetEnabled(false);
  PageControl1.FocusPage();
}

void TfrmWelcomeWizard::cmdHelpClick() { Application->HelpCommand(HELP_CONTENTS, 0); }

void TfrmWelcomeWizard::cmdFinishClick() {
  // A Finish that arrives while the button is disabled does nothing. The name is taken exactly as
  // NameAccepted checked it.
  if (!cmdFinish.Enabled()) return;
  UserName_ = txtName.Text();
  SetModalResult(mrOk);
}

void TfrmWelcomeWizard::cmdBrowseIconClick() {
  BrowseIconFile(Handle, OpenDialog1, imgUserIcon, IconFile_);
  // The list's own choice is taken again at its next change.
  tried_.clear();
}

void TfrmWelcomeWizard::lstviewIconsChange() { SelectIcon(); }

// tried_ holds the last list file taken, so repeated change notices for the same item do not load
// it again. With no selection it is cleared, so choosing the same item afterwards takes it once
// more.
void TfrmWelcomeWizard::SelectIcon() {
  int item = lstviewIcons.Selected();
  if (item < 0) {
    tried_.clear();
    return;
  }
  std::string path = lstviewIcons.Directory() + "\\" + lstviewIcons.ItemCaption(item);
  if (path == tried_) return;
  tried_ = path;
  TakeIconFile(imgUserIcon, path, IconFile_);
}

namespace {
// Makes the administrator the first user, with the folders of the person now
// logged on and nothing restricted; raises at the first step that fails.
void CreateFirstUser(const std::string &name, const std::string &iconFile) {
  // The user is added as ToBeFinished before any setting is written, so any later step that throws
  // leaves a user marked unfinished.
  TUser &user = Users->AddUser(name, TUsers::ToBeFinished);
  user.SetIconFile(iconFile);
  TWaitCursor wait;
  std::string folders[5];
  {
    const char *names[] = {"Programs", "Start Menu", "Desktop", "Favorites", "Recent"};
    THVRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(kShellFoldersKey, true);
    // Stored in the order of names[]: 0 Programs, 1 Start Menu, 2 Desktop, 3 Favorites, 4 Recent;
    // each value is trimmed.
    for (int i = 0; i < 5; ++i) folders[i] = Trim(reg.ReadString(names[i]));
  }
  user.SetStartMenuFolder(folders[1]);
  user.SetProgramsFolder(folders[0]);
  user.SetDesktopFolder(folders[2]);
  user.SetFavoritesFolder(folders[3]);
  user.SetRecentFolder(folders[4]);

  // RestrictRun and every listed restriction are set to 0, which leaves the administrator
  // unrestricted; the console and the tray program still go on the allowed list.
  user.SetRestrictRun(0);
  user.AddAllowedApp("quorv.exe");
  user.AddAllowedApp("qvtray.exe");
  for (void (TUser::*set)(int) const :
       {&TUser::SetNoRun, &TUser::SetNoFind, &TUser::SetNoDesktop, &TUser::SetNoSetFolders,
        &TUser::SetNoSetTaskbar, &TUser::SetDisableRegistryTools, &TUser::SetNoDOS,
        &TUser::SetNoRealMode, &TUser::SetNoConfigure})
    (user.*set)(0);

  WritePolicyTrayAgent();
  SetNextLogonName(name);
  CreationStep("settings");
}
} // namespace

bool FirstRunSetup() {
  // Returns false with no Users list, on Cancel, or on a failed set-up, and true only after
  // FinishAddingUser.
  if (!Users) return false;
  std::string name, iconFile;
  {
    // The wizard lives only in this block, so its window is gone before the user is created or any
    // error box appears.
    TfrmWelcomeWizard wizard(frmMain);
    if (wizard.ShowModal() != mrOk) {
      // A machine whose lockdown was off keeps its own profile and policy
      // settings exactly as they were.
      try {
        if (GetStartupMode() == 0) TurnOff();
      } catch (const std::exception &e) {
        // A failure of this undo is shown, and the result stays false.
        Application->HandleException(e);
      }
      return false;
    }
    name = wizard.UserName();
    iconFile = wizard.IconFile();
  }
  // The inner catch undoes a partial TurnOn and rethrows; the outer catch reports any
  // std::exception from creating the user or switching on, naming the user and the message.
  try {
    CreateFirstUser(name, iconFile);
    try {
      TurnOn();
      CreationStep("lockdown on");
      // Only now is the first user complete: a set-up ended before this
      // leaves a user that the next start offers to remove.
      Users->FinishAddingUser(name);
    } catch (...) {
      // Half switched on could read as on: the console says it is not.
      try {
        // A failure of this undo is dropped, so the error that is rethrown and reported is the
        // original one.
        if (GetStartupMode() == 0) TurnOff();
      } catch (const std::exception &) {
      }
      throw;
    }
  } catch (const std::exception &e) {
    Application->MessageBox(Format(kSetupFailed, name.c_str(), e.what()), Application->Title(),
                            MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}
