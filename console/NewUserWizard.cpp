// The new-user wizard's pages, their navigation and the summary. Nothing here
// writes a setting: Finish does it all (NewUserFinish.cpp).
#include "NewUserWizard.h"

#include "Application.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "FolderUtils.h"
#include "HVRegistry.h"
#include "IconChoice.h"
#include "Icon.h"
#include "Main.h"
#include "Paths.h"
#include "StartTree.h"
#include "UserSettings.h"
#include "resource.h"

#include <commctrl.h>

// Set when an icon is taken from the list or the browse dialog (the TakeIconFile and
// BrowseIconFile calls below), and shown as the summary's Icon File line.
std::string NewUserIconFile;

namespace {
const char kSelectToRemove[] = "Select an application to remove from the list";
// Opened under HKEY_LOCAL_MACHINE; the programs its values start become the first lines of the
// allowed-applications list.
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Compared case-insensitively with each Run value's program name; a match is never offered.
const char kTrayProgram[] = "Qvtray.exe";
// The first %s takes the Run key's path, the second the kRunValue lines of every value that could
// not be read as a string.
const char kRunValuesNotText[] =
    "These values of the key HKEY_LOCAL_MACHINE\\%s are no command lines, and no program of "
    "theirs is offered for the allowed applications:%s";
// One line per passed-over value: its name in quotes, then the registry error's text in brackets.
const char kRunValue[] = "\n    \"%s\" (%s)";

// Banner colours applied in OnInit: teal fills both bands, yellow is the title text and navy its
// shadow.
const COLORREF kTeal = RGB(0, 128, 128);
const COLORREF kNavy = RGB(0, 0, 128);
const COLORREF kYellow = RGB(255, 255, 0);

// The pages in their order, with their templates.
const int kPageTemplates[] = {IDD_WZ_NAME,         IDD_WZ_ICON,         IDD_WZ_DRIVES,
                              IDD_WZ_RESTRICTIONS, IDD_WZ_APPLICATIONS, IDD_WZ_STARTMENU,
                              IDD_WZ_FINISH};
} // namespace

// --- Helpers ---

std::string CommandProgramName(const std::string &commandLine) {
  std::string cmd = Trim(commandLine);
  std::string program;
  // Quoted form: the path runs from after the first quote to the next one, or to the end when the
  // closing quote is missing; "\"C:\\a b\\x.exe\" /s" gives C:\a b\x.exe.
  if (!cmd.empty() && cmd[0] == '"') {
    size_t end = cmd.find('"', 1);
    program = cmd.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  } else {
    // Without quotes Windows tries the text up to each blank in turn, the
    // shortest first, and starts the first that names a program.
    std::string firstWithExt;
    // Each pass widens the candidate to the next blank, and a candidate is accepted when it, or it
    // plus ".exe", exists. The whole command is never tried here, and a command without blanks
    // skips the loop.
    for (size_t blank = cmd.find(' '); blank != std::string::npos; blank = cmd.find(' ', blank + 1)) {
      std::string candidate = cmd.substr(0, blank);
      if (FileExists(candidate) || FileExists(candidate + ".exe")) {
        program = candidate;
        break;
      }
      // Kept as a fallback when no candidate exists: the first whose file-name part has an
      // extension, as "C:\Tools\app.exe" in "C:\Tools\app.exe -q" on a machine without that file.
      if (firstWithExt.empty() && !ExtractFileExt(ExtractFileName(candidate)).empty())
        firstWithExt = candidate;
    }
    // The last resort is the first word; with no blank at all find returns npos and the whole
    // command is taken.
    if (program.empty()) program = !firstWithExt.empty() ? firstWithExt : cmd.substr(0, cmd.find(' '));
  }
  // Only the file name comes back: "C:\Program Files\App\run.exe -x" gives run.exe when that file
  // exists, after "C:\Program" failed.
  return ExtractFileName(program);
}

std::string OwnerName(const std::string &name) {
  // Only a lower-case final s takes the bare apostrophe; the test is case-sensitive.
  return !name.empty() && name.back() == 's' ? name + "'" : name + "'s";
}

// --- Decoration ---

bool TStepColumn::HandleDrawItem(DRAWITEMSTRUCT *item) {
  // The whole item is cleared first, so only the squares for the current Count show.
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
  const COLORREF colours[] = {RGB(0, 128, 128), RGB(0, 0, 128), RGB(128, 0, 0), RGB(0, 128, 0),
                              RGB(128, 128, 0), RGB(128, 0, 128), RGB(0, 0, 255)};
  // Each square is as tall as the column is wide, and squares sit size+4 apart: a 16-pixel column
  // puts their tops at 0, 20, 40 and so on.
  int size = item->rcItem.right - item->rcItem.left;
  // At most seven squares, the number of colours above; OnInit gives counts from 2 to 7.
  for (int i = 0; i < Count && i < 7; ++i) {
    RECT r{item->rcItem.left, item->rcItem.top + i * (size + 4), item->rcItem.right,
           item->rcItem.top + i * (size + 4) + size};
    // A brush per square, deleted right after the fill, so no GDI object outlives the paint.
    HBRUSH b = CreateSolidBrush(colours[i]);
    FillRect(item->hDC, &r, b);
    DeleteObject(b);
    DrawEdge(item->hDC, &r, BDR_RAISEDINNER, BF_RECT);
  }
  return true;
}

// --- The form ---

TfrmWizard::TfrmWizard(TForm *owner) : TForm(IDD_WIZARD, owner) {
  // The default chooser; while SelectProgram is empty btnAddApplicationClick adds nothing.
  SelectProgram = [this](std::string &fileName, std::string &fullPath, bool &makeShortcut) {
    return SelectAllowedApp(fileName, fullPath, makeShortcut, *this, OpenDialog1);
  };
}

TfrmWizard::~TfrmWizard() {
  // Lines added and never finished: their programs go with the wizard.
  apps_.clear();
  // The fonts are deleted only when created, which covers a wizard destroyed before OnInit ran.
  if (boldFont_) DeleteObject(boldFont_);
  if (titleFont_) DeleteObject(titleFont_);
}

void TfrmWizard::OnInit() {
  SetClientSize(471, 297);
  PageControl1.Attach(*this, IDC_NW_PAGECONTROL1);
  cmdHelp.Attach(*this, IDC_NW_CMDHELP);
  cmdCancel.Attach(*this, IDCANCEL);
  cmdBack.Attach(*this, IDC_NW_CMDBACK);
  cmdNext.Attach(*this, IDC_NW_CMDNEXT);
  cmdFinish.Attach(*this, IDC_NW_CMDFINISH);
  cmdHelp.SetVisible(false);
  cmdHelp.OnClick = [this] { cmdHelpClick(); };
  cmdBack.OnClick = [this] { cmdBackClick(); };
  cmdNext.OnClick = [this] { cmdNextClick(); };
  cmdFinish.OnClick = [this] { cmdFinishClick(); };
  // Cancel keeps its default: it closes the wizard with mrCancel.
  cmdCancel.OnClick = [this] { Close(); };

  PageControl1.SetTabsHidden();
  // Pages are added in kPageTemplates order, so page(i) below turns enum value i into that page's
  // window, the parent each control is attached under.
  for (int id : kPageTemplates) PageControl1.AddPage(id, "", false);
  auto page = [this](int index) { return PageControl1.Page(index).Handle; };
  // Six step columns for the six pages before Finish; column i shows i+2 squares, so the Name page
  // shows 2 and the Start Menu page 7.
  for (int i = 0; i < 6; ++i) {
    Steps[i].Attach(*this, IDC_NW_STEPS0 + i, page(i));
    Steps[i].Count = i + 2;
  }

  Shape1.Attach(*this, IDC_NW_SHAPE1, page(PageName));
  Label21.Attach(*this, IDC_NW_LABEL21, page(PageName));
  Label14.Attach(*this, IDC_NW_LABEL14, page(PageName));
  txtName.Attach(*this, IDC_NW_TXTNAME, page(PageName));
  txtName.OnChange = [this] { txtNameChange(); };
  // One bold font for the three heading labels, owned by the form and deleted in the destructor.
  boldFont_ = BoldFont(Handle);
  for (auto [p, id] : {std::pair<int, int>{PageName, IDC_NW_LABEL4}, {PageIcon, IDC_NW_LABEL6},
                       {PageApplications, IDC_NW_LABEL23}})
    SendDlgItemMessageA(page(p), id, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_), 0);

  imgUserIcon.Attach(*this, IDC_NW_IMGUSERICON, page(PageIcon));
  bevelIcon.Attach(*this, IDC_NW_BEVELICON, page(PageIcon));
  cmdBrowseIcon.Attach(*this, IDC_NW_CMDBROWSEICON, page(PageIcon));
  cmdBrowseIcon.OnClick = [this] { cmdBrowseIconClick(); };
  lstviewIcons.Attach(*this, IDC_NW_LSTVIEWICONS, page(PageIcon));
  lstviewIcons.OnChange = [this] { lstviewIconsChange(); };

  lstHideDrives.Attach(*this, IDC_NW_LSTHIDEDRIVES, page(PageDrives));

  struct {
    TCheckBox &box;
    int id;
  } boxes[] = {{chkNoRun, IDC_NW_CHKNORUN},       {chkNoFind, IDC_NW_CHKNOFIND},
               {chkNoSettings, IDC_NW_CHKNOSETTINGS}, {chkNoDesktop, IDC_NW_CHKNODESKTOP},
               {chkNoRegEdit, IDC_NW_CHKNOREGEDIT}, {chkNoDOS, IDC_NW_CHKNODOS},
               {chkNoSDOM, IDC_NW_CHKNOSDOM},     {chkRestrictSystem, IDC_NW_CHKRESTRICTSYSTEM}};
  for (auto &b : boxes) b.box.Attach(*this, b.id, page(PageRestrictions));

  chkRunListed.Attach(*this, IDC_NW_CHKRUNLISTED, page(PageApplications));
  lstAllowedApplications.Attach(*this, IDC_NW_LSTALLOWEDAPPLICATIONS, page(PageApplications));
  btnAddApplication.Attach(*this, IDC_NW_BTNADDAPPLICATION, page(PageApplications));
  btnRemoveApplication.Attach(*this, IDC_NW_BTNREMOVEAPPLICATION, page(PageApplications));
  btnAddApplication.OnClick = [this] { btnAddApplicationClick(); };
  btnRemoveApplication.OnClick = [this] { btnRemoveApplicationClick(); };
  TIcon glyph; // the buttons keep copies
  // The same TIcon is reloaded for the second glyph, which relies on the first button having kept
  // its own copy.
  if (glyph.LoadFromResource(Application->Instance(), IDI_ADDAPP, 16))
    btnAddApplication.SetGlyph(glyph.Handle());
  if (glyph.LoadFromResource(Application->Instance(), IDI_REMOVEAPP, 16))
    btnRemoveApplication.SetGlyph(glyph.Handle());

  btnEmptyStartMenu.Attach(*this, IDC_NW_BTNEMPTYSTARTMENU, page(PageStartMenu));
  btnOwnStartMenu.Attach(*this, IDC_NW_BTNOWNSTARTMENU, page(PageStartMenu));
  btnShareStartMenu.Attach(*this, IDC_NW_BTNSHARESTARTMENU, page(PageStartMenu));
  // The group's one tab stop goes with its checked button.
  SendMessageA(btnOwnStartMenu.Handle, BM_SETCHECK, BST_CHECKED, 0);
  // WS_TABSTOP is cleared on all three buttons and set again on the checked one alone, so Tab
  // enters the group at the current choice.
  for (TCheckBox *b : {&btnEmptyStartMenu, &btnOwnStartMenu, &btnShareStartMenu}) {
    LONG style = GetWindowLongA(b->Handle, GWL_STYLE) & ~WS_TABSTOP;
    SetWindowLongA(b->Handle, GWL_STYLE, b->Checked() ? style | WS_TABSTOP : style);
  }
  lstviewUsers.Attach(*this, IDC_NW_LSTVIEWUSERS, page(PageStartMenu));
  lstviewUsers.SetSmallImages(SmallUsers);
  lstviewUsers.OnChange = [this] { lstviewUsersChange(); };
  fvStartFolder.Attach(*this, IDC_NW_FVSTARTFOLDER, page(PageStartMenu));
  TreeView_SetIndent(fvStartFolder.Handle, 19);
  chkCreateShortcut.Attach(*this, IDC_NW_CHKCREATESHORTCUT, page(PageStartMenu));
  SendMessageA(chkCreateShortcut.Handle, BM_SETCHECK, BST_CHECKED, 0);

  Shape2.Attach(*this, IDC_NW_SHAPE2, page(PageFinish));
  Label22.Attach(*this, IDC_NW_LABEL22, page(PageFinish));
  Label11.Attach(*this, IDC_NW_LABEL11, page(PageFinish));
  // Both banners share titleFont_, which the destructor deletes.
  titleFont_ = BannerFont();
  for (auto [band, title, shadow] : {std::tuple<TShape *, TBannerLabel *, TLabel *>{&Shape1, &Label21, &Label14},
                                     {&Shape2, &Label22, &Label11}}) {
    band->SetBrushColor(kTeal);
    title->Band = band;
    title->Shadow = shadow;
    title->Font = titleFont_;
    title->Color = kYellow;
    title->ShadowColor = kNavy;
  }
  Label22.Vertical = true;
  memoSummary.Attach(*this, IDC_NW_MEMOSUMMARY, page(PageFinish));

  // Each control's topic of the help file, for F1 and the title bar's help
  // button.
  const std::pair<TControl *, int> contexts[] = {
      {&cmdHelp, 425},        {&cmdCancel, 430},         {&cmdBack, 435},
      {&cmdNext, 440},        {&cmdFinish, 445},         {&txtName, 300},
      {&cmdBrowseIcon, 310},  {&lstviewIcons, 315},      {&lstHideDrives, 320},
      {&chkNoRun, 325},       {&chkNoFind, 330},         {&chkNoSettings, 335},
      {&chkNoDesktop, 340},   {&chkNoRegEdit, 345},      {&chkNoDOS, 350},
      {&chkNoSDOM, 355},      {&chkRestrictSystem, 360}, {&chkRunListed, 370},
      {&lstAllowedApplications, 375}, {&btnAddApplication, 380}, {&btnRemoveApplication, 385},
      {&btnEmptyStartMenu, 390}, {&btnOwnStartMenu, 395}, {&btnShareStartMenu, 400},
      {&lstviewUsers, 405},   {&fvStartFolder, 410},     {&memoSummary, 420}};
  for (auto &c : contexts) SetHelpContext(c.first->Handle, c.second);
}

bool TfrmWizard::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR &result) {
  // Every activation except a deactivation runs FormActivate; returning false either way leaves
  // the message to default handling.
  if (msg == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
    FormActivate();
    return false;
  }
  return false;
}

void TfrmWizard::SetDefaultButton(TButton &button) {
  // Only one of Next and Finish carries the default style, and DM_SETDEFID makes Enter press that
  // same button.
  for (TButton *b : {&cmdNext, &cmdFinish})
    SendMessageA(b->Handle, BM_SETSTYLE, b == &button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  SendMessageA(Handle, DM_SETDEFID, static_cast<WPARAM>(button.Id()), 0);
}

void TfrmWizard::ShowPage(int page) { PageControl1.SetActivePage(page); }

// The wizard starts on the Name page with Back, Next and Finish disabled; Next waits for
// txtNameChange to see a name.
void TfrmWizard::FormCreate() {
  ShowPage(PageName);
  cmdFinish.SetEnabled(false);
  cmdNext.SetEnabled(false);
  SetDefaultButton(cmdNext);
  cmdBack.SetEnabled(false);

  lstviewIcons.SetDirectory(UserIconFolder());
  // The first icon is selected and taken at once, so NewUserIconFile holds a file before any pick;
  // an empty folder leaves it as it was.
  if (lstviewIcons.Count() > 0) {
    lstviewIcons.SetSelected(0);
    // Through the Click handler, which resets lastIconItem_, so the file is taken even if the
    // selection change already reported item 0.
    lstviewIconsClick();
  }

  LoadUsers();
  if (lstviewUsers.Count() > 0) lstviewUsers.SetSelected(0);

  LoadRunKeyPrograms();
}

void TfrmWizard::LoadRunKeyPrograms() {
  THVRegistry reg;
  TStringList names;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(kRunKey, true);
  reg.GetValueNames(names);
  std::string passedOver;
  // Values are visited from the last name to the first; each non-blank string value adds its
  // program's file name as a line with no TAllowedApp.
  for (int i = names.Count() - 1; i >= 0; --i) {
    std::string data;
    try {
      data = reg.ReadString(names[i]);
    } catch (const ERegistryException &e) {
      // One value of another type takes nothing from the others.
      passedOver += Format(kRunValue, names[i].c_str(), e.what());
      continue;
    }
    // Blank commands add nothing and are not reported.
    if (Trim(data).empty()) continue;
    std::string program = CommandProgramName(data);
    if (program.empty() || SameText(program, kTrayProgram)) continue;
    lstAllowedApplications.Add(program);
  }
  // One warning after the loop lists every unreadable value, instead of one box per value.
  if (!passedOver.empty())
    MessageDlg(Format(kRunValuesNotText, kRunKey, passedOver.c_str()), mtWarning, mbOK);
}

void TfrmWizard::FormActivate() {
  // Only the first activation moves focus to the name; later ones, such as after a message box,
  // leave focus where it was.
  if (Activated) return;
  txtName.SetFocus();
  Activated = true;
}

// A name of blanks keeps Next disabled; the real rules wait for NameRefusal when Next is pressed.
void TfrmWizard::txtNameChange() { cmdNext.SetEnabled(!Trim(txtName.Text()).empty()); }

std::string TfrmWizard::NameRefusal() const {
  // The very rules of creating the user, on the name as typed: what the
  // summary shows is what Finish stores.
  std::string name = txtName.Text();
  // Without a user list the standalone CheckUserName rules apply.
  return Users ? Users->CheckNewUserName(name) : CheckUserName(name);
}

void TfrmWizard::cmdNextClick() {
  int shown = ShownPage();
  if (shown >= PageFinish) return;
  // With run-listed-only checked the Start Menu page is skipped: from Applications (4) Next goes
  // to 4+2 = Finish (6), and the summary reports a folder made from the allowed applications.
  bool skip = shown == PageApplications && chkRunListed.Checked();
  // The name is checked only when leaving the Name page; a refused name keeps the wizard there
  // with the reason shown.
  if (shown == PageName) {
    std::string refusal = NameRefusal();
    if (!refusal.empty()) {
      ShowMessage(refusal);
      return;
    }
  }
  int next = shown + (skip ? 2 : 1);
  ShowPage(next);
  cmdBack.SetEnabled(true);
  // Reaching Finish moves the default to Finish and rebuilds the summary from the pages as they
  // are now, so changes made after going Back show on return.
  if (next == PageFinish) {
    cmdFinish.SetEnabled(true);
    SetDefaultButton(cmdFinish);
    cmdNext.SetEnabled(false);
    BuildSummary();
  }
  PageControl1.FocusPage();
}

void TfrmWizard::cmdBackClick() {
  int shown = ShownPage();
  if (shown <= PageName) return;
  // Mirrors Next's skip: Back from Finish with the box checked returns to Applications (6-2 = 4).
  bool skip = shown == PageFinish && chkRunListed.Checked();
  int previous = shown - (skip ? 2 : 1);
  ShowPage(previous);
  cmdNext.SetEnabled(true);
  SetDefaultButton(cmdNext);
  cmdFinish.SetEnabled(false);
  // Next was just enabled unconditionally; back on the Name page Back is disabled and Next is
  // judged again from the typed name.
  if (previous == PageName) {
    cmdBack.SetEnabled(false);
    txtNameChange();
  }
  PageControl1.FocusPage();
}

void TfrmWizard::cmdHelpClick() { Application->HelpCommand(HELP_FINDER, 0); }

// --- The icon ---

void TfrmWizard::lstviewIconsChange() {
  // The view reports a move of the selection several times over; the file is
  // taken once per newly selected item.
  int selected = lstviewIcons.Selected();
  if (selected == lastIconItem_) return;
  lastIconItem_ = selected;
  // A cleared selection is recorded but takes no file, so the last icon stays.
  if (selected < 0) return;
  TakeIconFile(imgUserIcon, lstviewIcons.Directory() + "\\" + lstviewIcons.ItemCaption(selected),
               NewUserIconFile);
}

void TfrmWizard::lstviewIconsClick() {
  // Forgetting the last item makes the next change take the file again, even for the item already
  // taken.
  lastIconItem_ = -1;
  lstviewIconsChange();
}

void TfrmWizard::cmdBrowseIconClick() {
  // Only the filter is set: the folder is wherever the dialog was last.
  BrowseIconFile(Handle, OpenDialog1, imgUserIcon, NewUserIconFile);
}

// --- The programs ---

void TfrmWizard::btnAddApplicationClick() {
  std::string fileName, fullPath;
  bool makeShortcut = false;
  // A chooser that returns false, as on a cancelled dialog, adds nothing.
  if (!SelectProgram || !SelectProgram(fileName, fullPath, makeShortcut)) return;
  AddAllowedApp(fileName, fullPath, makeShortcut);
}

void TfrmWizard::AddAllowedApp(const std::string &fileName, const std::string &fullPath,
                               bool makeShortcut) {
  // The list line keeps only a raw pointer; apps_ owns the object, which lives until its line is
  // removed or the wizard is destroyed.
  auto app = std::make_unique<TAllowedApp>();
  app->Path = fullPath;
  app->CreateShortcut = makeShortcut;
  lstAllowedApplications.Add(fileName, app.get());
  apps_.push_back(std::move(app));
}

void TfrmWizard::btnRemoveApplicationClick() {
  int index = lstAllowedApplications.ItemIndex();
  if (index < 0) {
    ShowMessage(kSelectToRemove);
    return;
  }
  // The object is read before the line goes, since the index no longer names it afterwards.
  // Run-key lines were added without one, so for them nothing in apps_ matches and nothing is
  // freed.
  void *object = lstAllowedApplications.Object(index);
  SendMessageA(lstAllowedApplications.Handle, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  for (auto it = apps_.begin(); it != apps_.end(); ++it)
    if (it->get() == object) {
      apps_.erase(it);
      break;
    }
}

void TfrmWizard::FreeAllowedApps() {
  // The list is emptied before the objects are freed, so no line points at a freed TAllowedApp.
  lstAllowedApplications.Clear();
  apps_.clear();
}

// --- The users ---

void TfrmWizard::LoadUsers() {
  // Image list and view both start empty, so loading again does not duplicate entries.
  SmallUsers.Clear();
  lstviewUsers.Clear();
  TIcon icon;
  GetSmallFileIcon(ProgramFolder() + "default.ico", icon);
  // Every user without an icon of their own shares the default icon's index, which is -1 when
  // default.ico gives no icon.
  int defaultIndex = icon.Empty() ? -1 : SmallUsers.AddIcon(icon.Handle());
  icon.SetHandle(nullptr);
  // Without a user list the view stays empty and the Start Menu page has no source user.
  if (!Users) return;
  for (int i = 0; i < Users->Count(); ++i) {
    const TUser &user = Users->Items(i);
    // Emptied for each user, so Empty() below reflects this user's icon file alone, never the
    // previous user's.
    icon.SetHandle(nullptr);
    std::string file = user.GetIconFile();
    if (!file.empty()) GetSmallFileIcon(file, icon);
    int image = icon.Empty() ? defaultIndex : SmallUsers.AddIcon(icon.Handle());
    lstviewUsers.Add(user.Name, image);
  }
}

void TfrmWizard::lstviewUsersChange() {
  int selected = lstviewUsers.Selected();
  if (selected < 0 || !Users) return;
  // Users are looked up by the displayed name; a name not found leaves the folder view as it was.
  TUser *user = Users->FindUser(lstviewUsers.ItemCaption(selected));
  if (user) fvStartFolder.SetRootFolder(user->GetProgramsFolder());
}

// --- The summary ---

std::vector<std::string> TfrmWizard::SummaryLines() const {
  std::vector<std::string> lines;
  lines.push_back("  User Information:");
  lines.push_back("       Name:  " + txtName.Text());
  lines.push_back("       Icon File:  " + NewUserIconFile);
  lines.push_back(" ");
  std::string drives;
  for (int i = 0; i < lstHideDrives.Count(); ++i)
    if (lstHideDrives.Selected(i))
      drives += (drives.empty() ? "" : ", ") + UpperCaseAZ(lstHideDrives.Text(i).substr(0, 2));
  lines.push_back("  Hidden Drives:  " + (drives.empty() ? std::string("[None]") : drives));
  lines.push_back(" ");
  lines.push_back("  Windows Restrictions:");
  bool any = false;
  // The boxes' own captions name the restrictions, in the page's order.
  for (const TCheckBox *box : {&chkNoRun, &chkNoFind, &chkNoSettings, &chkNoDesktop, &chkNoRegEdit,
                               &chkNoDOS, &chkNoSDOM, &chkRestrictSystem})
    if (box->Checked()) {
      lines.push_back("       +  " + box->Caption());
      any = true;
    }
  if (!any) lines.push_back("       [None]");
  lines.push_back(" ");
  if (chkRunListed.Checked()) {
    lines.push_back("  The user may only run these programs:");
    // The list box's text is used, so programs from the Run key and programs added by hand appear
    // alike.
    for (int i = 0; i < lstAllowedApplications.Count(); ++i)
      lines.push_back("       +  " + lstAllowedApplications.Text(i));
  } else {
    lines.push_back("  The user may run any program.");
  }
  lines.push_back(" ");
  lines.push_back("  Program Folder");
  int selected = lstviewUsers.Selected();
  // With no user selected the name is a single blank.
  std::string u = selected < 0 ? std::string(" ") : lstviewUsers.ItemCaption(selected);
  // Run-listed-only outranks the Start Menu choice, as Next skips that page when it is checked.
  if (chkRunListed.Checked()) {
    lines.push_back("       A Program Folder with the allowed applications will be created");
  } else if (btnEmptyStartMenu.Checked()) {
    lines.push_back("       An empty Program Folder will be created");
  } else if (btnOwnStartMenu.Checked()) {
    lines.push_back("       A new Program Folder will be created by copying");
    lines.push_back("       the contents of " + u + "'s Program Folder");
  } else if (btnShareStartMenu.Checked()) {
    lines.push_back("       The user will share a Program Folder with " + u);
  }
  return lines;
}

void TfrmWizard::BuildSummary() {
  std::string text;
  // Lines are joined with "\r\n", the line break a multiline edit control shows.
  for (const std::string &line : SummaryLines()) text += (text.empty() ? "" : "\r\n") + line;
  // Redraw is off while the text changes; invalidating the whole control afterwards paints it
  // once.
  SendMessageA(memoSummary.Handle, WM_SETREDRAW, FALSE, 0);
  memoSummary.SetText(text);
  SendMessageA(memoSummary.Handle, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(memoSummary.Handle, nullptr, TRUE);
}
