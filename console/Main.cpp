#include "Main.h"

#include "Application.h"
#include "ChangePassword.h"
#include "DeferredCalls.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "LeftOvers.h"
#include "Lockdown.h"
#include "Paths.h"
#include "Password.h"
#include "PolicyStore.h"
#include "Registry.h"
#include "resource.h"
#include "Strings.h"
#include "UserSettings.h"

TfrmMain *frmMain = nullptr;
std::unique_ptr<TUsers> Users;
TUser *CurrentUser = nullptr;
bool Updating = false;
bool QuitRequested = false;
const char kSwitchOnText[] = "Windows 95 will start up with Quorvane restrictions";
const char kSwitchOffText[] = "Windows 95 will NOT start up with Quorvane restrictions";
const char kUnreadableSettings[] =
    "Some settings of the user \"%s\" in \"%s\" cannot be read:%s\n\nTheir controls are greyed "
    "and show nothing; the user's other settings can be changed as usual.  Restore the file from "
    "a backup copy to get these settings back.";

namespace {
const char kHelpFile[] = "quorv.hlp";
const char kUnreadablePolicy[] =
    "%s\n\nQuorvane has left the file exactly as it is and will close now. Restore the file "
    "from a backup, or move it away to start with no users.";
const char kNotSavedNow[] =
    "%s\n\nThe change is kept while Quorvane runs; saving it is tried again with the next change "
    "and when Quorvane closes.";
const char kCannotWrite[] =
    "%s\n\nQuorvane saves every change beside the policy file, so no change made now could be "
    "kept.\n\nDo you want to look at the settings without changing them?  Yes: Quorvane opens "
    "read-only, with every control that changes something disabled.  No: Quorvane closes.";
const char kKeptCopy[] =
    "A Quorvane session that did not end properly left changes that \"%s\" does not hold, in "
    "\"%s\" (written %s).%s\n\nDo you want to keep them?  Yes: they replace the policy file.  No: "
    "they are deleted.";
const char kKeptAtClose[] =
    "Changes that could not be written to \"%s\" when Quorvane last closed are kept in \"%s\" "
    "(written %s).%s\n\nDo you want to keep them?  Yes: they replace the policy file.  No: they are "
    "deleted.";
const char kUnsavedPolicy[] = "%s\n\nThe changes made in this session may be lost.";
const char kKeptForNextStart[] = "%s\n\nQuorvane offers them when it starts next.";

// The help contexts of the window and of its pages, in page order (the page
// without a tab has none).
const int kWindowHelp = 700;
const int kPageHelp[] = {500, 505, 510, 520, 0, 515};

// Users whose pictures one idle moment reads: a few milliseconds.
const int kPicturesWhenIdle = 20;
} // namespace

HICON LoadIconRes(int id) {
  return static_cast<HICON>(LoadImageA(Application->Instance(), MAKEINTRESOURCEA(id), IMAGE_ICON,
                                       32, 32, LR_DEFAULTCOLOR));
}

bool IgnoreChanges() { return Updating || !frmMain || frmMain->lvUsers.Selected() < 0; }

bool OpenPolicyFileOrSay(std::unique_ptr<TPolicyFile> &file) {
  file = std::make_unique<TPolicyFile>();
  if (file->Readable()) return true;
  Application->MessageBox(Format(kUnreadablePolicy, file->ErrorText().c_str()),
                          Application->Title(), MB_OK | MB_ICONERROR);
  return false;
}

TfrmMain::TfrmMain() : TForm(IDD_MAIN) { frmMain = this; }

TfrmMain::~TfrmMain() {
  if (Application) Application->AfterEvent = nullptr;
  if (Application) Application->OnIdle = nullptr;
  // The list's entries are ours until its window goes.
  if (lstApplications.Handle && IsWindow(lstApplications.Handle)) ClearApplicationList();
  if (hook_) Application->UnhookMainWindow(hook_);
  if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::OnInit() {
  SetClientSize(595, 355);
  HelpContext = kWindowHelp;
  // The window shows the icon but never frees it: the form does.
  windowIcon_.SetHandle(LoadIconRes(IDI_QUORV));
  SendMessageA(Handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(windowIcon_.Handle()));
  Bevel1.Attach(*this, IDC_BEVEL1);
  Bevel2.Attach(*this, IDC_BEVEL2);
  Bevel2.SetStyle(TBevel::bsLowered);
  bevelOnOff.Attach(*this, IDC_BEVELONOFF);
  SpeedButton1.Attach(*this, IDC_SPEEDBUTTON1);
  SpeedButton2.Attach(*this, IDC_SPEEDBUTTON2);
  imgOnOff.Attach(*this, IDC_IMGONOFF);
  lblOnOff.Attach(*this, IDC_LBLONOFF);
  Label2.Attach(*this, IDC_LABEL2);
  lblSelection.Attach(*this, IDC_LBLSELECTION);
  lvUsers.Attach(*this, IDC_LVUSERS);
  // Thousands of users cost the view no items of its own where the common
  // controls allow it; Windows 95's own keep the ordinary list.
  lvUsers.UseVirtualItems();
  PageControl1.Attach(*this, IDC_PAGECONTROL1);

  TIcon add, remove; // the buttons keep copies
  add.SetHandle(LoadIconRes(IDI_ADDUSER));
  remove.SetHandle(LoadIconRes(IDI_REMOVEUSER));
  SpeedButton1.SetGlyph(add.Handle());
  SpeedButton2.SetGlyph(remove.Handle());

  // lblSelection is bold (and lblName, which takes its font); the labels
  // use the font but never free it: the form does.
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(Handle, WM_GETFONT, 0, 0));
  LOGFONTA lf{};
  if (font && GetObjectA(font, sizeof lf, &lf)) {
    lf.lfWeight = FW_BOLD;
    boldFont_.Reset(CreateFontIndirectA(&lf));
    SendMessageA(lblSelection.Handle, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_.Handle()), 0);
  }

  // Only the page shown before the password prompt is made now; the others,
  // the hints and the switch's pictures while the password is checked
  // (CompletePages).
  PageControl1.AddPage(IDD_PAGE_USER, "User");
  PageControl1.AddPage(IDD_PAGE_PROGRAMS, "Programs", true, true);
  PageControl1.AddPage(IDD_PAGE_RESTRICTIONS, "Win 95 Restrictions", true, true);
  PageControl1.AddPage(IDD_PAGE_DRIVES, "Hidden Drives", true, true);
  PageControl1.AddPage(IDD_PAGE_CONTROLPANEL, "Control Panel", false, true);
  PageControl1.AddPage(IDD_PAGE_FOLDERS, "Win 95 Folders", true, true);

  Application->SetAccelerators(Handle, LoadAcceleratorsA(Application->Instance(),
                                                         MAKEINTRESOURCEA(IDR_ACCEL)));
  OnMenu(IDM_EXIT, [this] { Exit1Click(); });
  OnMenu(IDM_HELPTOPICS, [this] { HelpTopics1Click(); });
  OnMenu(IDM_QUORVANEPASSWORD, [this] { QuorvanePassword1Click(); });
  OnMenu(IDM_NEXTPAGE, [this] { PageControl1.SelectNextPage(true); });
  OnMenu(IDM_PRIORPAGE, [this] { PageControl1.SelectNextPage(false); });
  Timer1.OnTimer = [this] { Timer1Timer(); };
  OpenDialog1.Options = ofFileMustExist;
  AttachUserPage();
  AttachCommands();
}

void TfrmMain::FormCreate() {
  Application->HelpFile = ProgramFolder() + kHelpFile;
  QuitRequested = false;
  hook_ = Application->HookMainWindow(
      [this](UINT msg, WPARAM wParam, LPARAM lParam) { return AppHook(msg, wParam, lParam); });
  PageControl1.SetActivePage(TabSheet1);
  Show();
  Application->ProcessMessages();

  // Whether this run can save at all is known before anything is changed.
  std::string problem = PolicyFolderProblem();
  if (!problem.empty()) {
    if (Application->MessageBox(Format(kCannotWrite, problem.c_str()), Application->Title(),
                                MB_YESNO | MB_ICONWARNING) == IDYES)
      readOnly_ = true;
    else
      QuitRequested = true;
  }
  if (!QuitRequested && !readOnly_) KeepLeftOverChanges();

  // Nothing read meanwhile is shown before the password is right.
  WhilePasswordIsChecked = [this] {
    CompletePages();
    earlyUsers_ = std::make_unique<TUsers>();
  };
  if (!QuitRequested && CheckConsolePassword && !CheckConsolePassword()) QuitRequested = true;
  WhilePasswordIsChecked = nullptr;
  CompletePages();
  // The file as the password was read from it serves the rest: it is not
  // loaded twice.
  std::unique_ptr<TPolicyFile> checked = TakeCheckedPolicyFile();
  // Whoever did not pass the password changes nothing: not even the keys
  // that reading the user list creates reach the file.
  keepChanges_ = !QuitRequested && !readOnly_;
  Application->ProcessMessages();
  // Only the administrator decides what becomes of changes left by an
  // earlier session. A kept copy taken replaces the file, which must not be
  // loaded then.
  if (keepChanges_) {
    if (checked && !KeptPolicyCopies().empty()) checked.reset();
    OfferKeptCopies();
  }

  bool sameFile = checked && !QuitRequested;
  if (sameFile)
    policyFile_ = std::move(checked);
  else if (!OpenPolicyFileOrSay(policyFile_))
    QuitRequested = true;
  savedChanges_ = RegistryChangeCount();
  if (keepChanges_) Application->AfterEvent = [this] { SaveChanges(); };
  // The users read while the password was checked are this file's.
  if (sameFile && earlyUsers_)
    Users = std::move(earlyUsers_);
  else
    Users = std::make_unique<TUsers>();
  earlyUsers_.reset();
  // Before the first-run set-up: a first user that was never finished and
  // is removed leaves no user, and the set-up runs again.
  if (!QuitRequested && keepChanges_) OfferHalfMadeUser();

  if (!QuitRequested && Users->Count() == 0 && FirstRunSetup && !FirstRunSetup())
    QuitRequested = true;

  if (!QuitRequested) {
    lvUsers.SetLargeImages(LargeUsers);
    RefreshUserList();
    Application->OnIdle = [this] { return ListPictures.ReadMore(kPicturesWhenIdle); };
    comInitialized_ = SUCCEEDED(Deferred::CoInitialize(nullptr));
    ShowSwitchState();
    try {
      if (lvUsers.Count() > 0) lvUsers.SetSelected(0);
    } catch (const std::exception &) {
      // The pages stay blank.
    }
    if (readOnly_) {
      for (int id : {IDM_ADDUSER, IDM_REMOVEUSER, IDM_QUORVANEPASSWORD})
        EnableMenuItem(GetMenu(Handle), id, MF_BYCOMMAND | MF_GRAYED);
      SpeedButton1.SetEnabled(false);
      SpeedButton2.SetEnabled(false);
      imgOnOff.SetEnabled(false);
    }
  } else {
    // Nothing may be changed in a console that is about to close.
    SetEnabled(false);
  }
  Timer1.SetEnabled(true);
}

void TfrmMain::KeepLeftOverChanges() {
  // A killed console's changes stay where the next opening of the file
  // would delete them; they are kept as a copy, which is offered once the
  // password is checked.
  try {
    KeepLeftOverKey();
  } catch (const std::exception &e) {
    Application->MessageBox(e.what(), Application->Title(), MB_OK | MB_ICONERROR);
  }
}

void TfrmMain::OfferKeptCopies() {
  for (;;) {
    std::vector<std::string> copies = KeptPolicyCopies();
    if (copies.empty()) return;
    const std::string &copy = copies.front();
    std::string when = KeptCopyTime(copy);
    std::string what = KeptCopyChanges(copy);
    if (!what.empty()) what = "  " + what;
    bool closing = !SameText(ExtractFilePath(copy), ExtractFilePath(PolicyFileName));
    int answer = Application->MessageBox(
        Format(closing ? kKeptAtClose : kKeptCopy, PolicyFileName.c_str(), copy.c_str(), when.c_str(),
               what.c_str()),
        Application->Title(), MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) {
      DeleteAnyFile(copy);
    } else if (!UseKeptCopy(copy)) {
      Application->MessageBox(PolicyErrorText(), Application->Title(), MB_OK | MB_ICONERROR);
      return;
    }
  }
}

void TfrmMain::ShowSwitchState() {
  if (GetStartupMode() == 0) {
    bevelOnOff.SetStyle(TBevel::bsRaised);
    imgOnOff.SetIcon(imgOn.Handle());
    lblOnOff.SetCaption(kSwitchOnText);
  } else {
    bevelOnOff.SetStyle(TBevel::bsLowered);
    imgOnOff.SetIcon(imgOff.Handle());
    lblOnOff.SetCaption(kSwitchOffText);
  }
}

void TfrmMain::Timer1Timer() {
  if (QuitRequested)
    Close();
  else
    Timer1.SetEnabled(false);
}

bool TfrmMain::AppHook(UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_ENDSESSION && LOWORD(wParam) != 0) {
    endingSession_ = true;
    Close();
  }
  return false;
}

bool TfrmMain::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR &result) {
  // The end-of-session message reaches this window as well as the hidden
  // application window; Close runs the close handler only once.
  if (msg == WM_ENDSESSION) {
    AppHook(msg, wParam, lParam);
    result = 0;
    return true;
  }
  return false;
}

bool TfrmMain::OnCommand(int, int id, HWND control) {
  // Esc reaches the window as IDCANCEL, from the list and from every page.
  // A main window never closes on it: only its menu, its close box and
  // Alt+F4 close it.
  return id == IDCANCEL && !control;
}

int TfrmMain::HelpContextOf(HWND item) const {
  int page = PageControl1.PageOf(item);
  return page >= 0 && page < static_cast<int>(std::size(kPageHelp)) ? kPageHelp[page] : 0;
}

void TfrmMain::SaveChanges() {
  if (saving_ || !keepChanges_ || !policyFile_ || !policyFile_->IsOpen()) return;
  unsigned long now = RegistryChangeCount();
  if (now == savedChanges_) return;
  saving_ = true;
  // Noted first: a failure is said once, and tried again with the next change.
  savedChanges_ = now;
  bool saved = false;
  std::string why;
  try {
    saved = policyFile_->Save();
    if (!saved) why = policyFile_->ErrorText();
  } catch (const std::exception &e) {
    why = e.what();
  }
  if (!saved)
    Application->MessageBox(Format(kNotSavedNow, why.c_str()), Application->Title(),
                            MB_OK | MB_ICONERROR);
  saving_ = false;
}

void TfrmMain::FormClose() {
  Timer1.SetEnabled(false);
  Application->AfterEvent = nullptr;
  Application->OnIdle = nullptr;
  ClearApplicationList();
  bool written = true;
  // The pictures not read yet stay unread: the keys that reading them
  // creates are no change, and the file is written only for changes.
  if (policyFile_ && keepChanges_) {
    written = policyFile_->Commit();
  } else if (policyFile_) {
    policyFile_->CloseReadOnly();
  }
  std::string why = written ? std::string() : policyFile_->ErrorText();
  std::string keptIn = written ? std::string() : PolicyChangesKeptIn();
  policyFile_.reset();
  ListPictures.Stop();
  Users.reset();
  CurrentUser = nullptr;
  if (comInitialized_) Deferred::CoUninitialize();
  comInitialized_ = false;
  // No box while Windows is ending: nobody would answer it.
  if (!written && !endingSession_)
    Application->MessageBox(Format(keptIn.empty() ? kUnsavedPolicy : kKeptForNextStart, why.c_str()),
                            Application->Title(), MB_OK | MB_ICONERROR);
}

void TfrmMain::Exit1Click() { Close(); }

void TfrmMain::HelpTopics1Click() { Application->HelpCommand(HELP_FINDER, 0); }

void TfrmMain::QuorvanePassword1Click() { ChangeConsolePassword(); }
