#include "Password.h"

#include "Application.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "LeftOvers.h"
#include "Main.h"
#include "PasswordHash.h"
#include "PasswordStore.h"
#include "PolicyCheck.h"
#include "PolicyStore.h"
#include "Strings.h"
#include "resource.h"

namespace {
const char kCaption[] = "Quorvane Password";
const char kNewPrompt[] = "Enter a new password for Quorvane";
const char kVerifyPrompt[] = "Re-enter the password to verify it";
const char kInvalid[] = "The Password you entered is invalid";
const char kNoMatchAgain[] = "The passwords did not match.  Please try again.";
const char kNoMatchExit[] = "The passwords did not match.  Quorvane will exit.";
const char kSafePlace[] =
    "Please write this Password in a safe place.  It must be entered every time you use Quorvane";
const char kClosing[] = "\n\nQuorvane has left the file as it is and will close now.";
const char kNotStored[] = "The console password could not be stored.\n\n%s";
const char kDamagedFile[] =
    "The policy file \"%s\" is damaged: %s.  Quorvane has kept the file as it was found in "
    "\"%s\".\n\nDo you want to open what could be read of it?  Yes: Quorvane opens it and writes "
    "the file only when you change something; the copy stays until you delete it.  No: Quorvane "
    "closes and leaves the file as it is.";
const char kDamagedNoPassword[] =
    "The policy file \"%s\" is damaged: %s.  It holds no Quorvane password, so no password can be "
    "checked against it.  Quorvane has kept the file as it was found in \"%s\".\n\nRestore the "
    "file from a backup copy.  Without one, move the file away: Quorvane then starts with no users "
    "and asks for a new password.";
const char kNotKept[] =
    "The policy file \"%s\" is damaged: %s.  %s";

// The file as the last password step read it, kept for the start-up.
std::unique_ptr<TPolicyFile> checkedFile;

struct TCheck {
  const std::string &stored, &typed;
  bool right = false;
  std::exception_ptr error;
};

DWORD WINAPI RunCheck(void *param) {
  TCheck &check = *static_cast<TCheck *>(param);
  try {
    check.right = StoredPasswordMatches(check.stored, check.typed, TPasswordMatch::Whole);
  } catch (...) {
    check.error = std::current_exception();
  }
  return 0;
}

// Whether typed is the stored password; the start-up's work meanwhile.
bool TypedPasswordMatches(const std::string &stored, const std::string &typed) {
  std::function<void()> work;
  work.swap(WhilePasswordIsChecked);
  TCheck check{stored, typed, false, nullptr};
  HANDLE thread = work ? CreateThread(nullptr, 0, RunCheck, &check, 0, nullptr) : nullptr;
  if (thread) {
    try {
      work();
    } catch (...) {
      // Done again, and reported, by the start-up.
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  } else {
    RunCheck(&check);
  }
  if (check.error) std::rethrow_exception(check.error);
  return check.right;
}

// Stores the hash form with the policy file opened just for it; raises
// Exception when it did not reach the file.
void WriteToFile(const std::string &stored) {
  TPolicyFile file;
  // A file that could not be read is left as it is.
  if (!file.Readable()) throw Exception(Format(kNotStored, file.ErrorText().c_str()));
  WriteStoredPassword(stored);
  if (!file.Commit()) throw Exception(Format(kNotStored, file.ErrorText().c_str()));
}

// file: the policy file the password was read from, closed before a write.
bool AskForPassword(TfrmPassword &dlg, const std::string &stored, std::unique_ptr<TPolicyFile> &file) {
  dlg.PasswordChar = '*';
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (dlg.ShowModal() == mrCancel) return false;
    bool right = TypedPasswordMatches(stored, dlg.Text);
    if (right) {
      dlg.ClearText();
      // In a folder that cannot be written the old form stays until it can.
      if (IsOldPasswordForm(stored) && PolicyFolderProblem().empty()) {
        file.reset(); // the write opens the file for itself, as a later change would
        std::string password;
        DecodePassword(stored, PasswordStartKey, password);
        std::string form;
        try {
          form = MakePasswordHash(password);
        } catch (...) {
          WipeString(password);
          throw;
        }
        WipeString(password);
        WriteToFile(form);
      }
      return true;
    }
    ShowMessage(kInvalid); // the typed text stays in the box
  }
  dlg.ClearText();
  return false;
}

// A file that loaded but is damaged is said before anything is written, and
// kept as it was found until the administrator decides. Whether the start
// goes on with what could be read.
bool AcceptDamagedFile(const std::string &stored) {
  std::string damage = TPolicyFile::Damage();
  if (damage.empty()) return true;
  std::string copy;
  try {
    copy = KeepDamagedFile(PolicyFileName);
  } catch (const std::exception &e) {
    Application->MessageBox(Format(kNotKept, PolicyFileName.c_str(), damage.c_str(), e.what()) + kClosing,
                            Application->Title(), MB_OK | MB_ICONERROR);
    return false;
  }
  // Where the password is gone nobody may set a new one over the rest.
  if (stored.empty()) {
    Application->MessageBox(
        Format(kDamagedNoPassword, PolicyFileName.c_str(), damage.c_str(), copy.c_str()) + kClosing,
        Application->Title(), MB_OK | MB_ICONERROR);
    return false;
  }
  if (Application->MessageBox(Format(kDamagedFile, PolicyFileName.c_str(), damage.c_str(), copy.c_str()),
                              Application->Title(), MB_YESNO | MB_ICONWARNING) == IDYES)
    return true;
  // The file itself stays as it was found.
  DeleteFileA(copy.c_str());
  return false;
}

bool AskForNewPassword(TfrmPassword &dlg) {
  for (int attempt = 1; attempt <= 3;) {
    dlg.PasswordChar = '*';
    dlg.ClearText();
    dlg.Prompt = kNewPrompt;
    if (dlg.ShowModal() == mrCancel) return false;
    std::string first;
    first.swap(dlg.Text);
    std::string problem = NewPasswordProblem(first);
    if (!problem.empty()) {
      // Asked again at once; no attempt is used up.
      WipeString(first);
      ShowMessage(problem);
      continue;
    }
    dlg.Prompt = kVerifyPrompt;
    dlg.ClearText();
    int result = dlg.ShowModal();
    bool same = result != mrCancel && first == dlg.Text;
    dlg.ClearText();
    if (result == mrCancel) {
      WipeString(first);
      return false;
    }
    if (!same) {
      WipeString(first);
      ShowMessage(attempt == 3 ? kNoMatchExit : kNoMatchAgain);
      ++attempt;
      continue;
    }
    std::string form;
    try {
      form = MakePasswordHash(first);
    } catch (...) {
      WipeString(first);
      throw;
    }
    WipeString(first);
    WriteToFile(form);
    ShowMessage(kSafePlace);
    return true;
  }
  return false;
}
} // namespace

std::function<void()> WhilePasswordIsChecked;

TfrmPassword::TfrmPassword(TForm *owner) : TForm(IDD_PASSWORD, owner) {}

TfrmPassword::~TfrmPassword() { ClearText(); }

void TfrmPassword::ClearText() { WipeString(Text); }

void TfrmPassword::OnInit() {
  SetClientSize(324, 123);
  Label1.Attach(*this, IDC_PW_LABEL1);
  txtPassword.Attach(*this, IDC_TXTPASSWORD);
  Button1.Attach(*this, IDOK);
  Button2.Attach(*this, IDCANCEL);
  Label2.Attach(*this, IDC_PW_LABEL2);
  Label3.Attach(*this, IDC_PW_LABEL3);
  Label1.SetCaption(Prompt);
  // The edit masks from its template on; the character only chooses the mask.
  if (PasswordChar) SendMessageA(txtPassword.Handle, EM_SETPASSWORDCHAR, static_cast<BYTE>(PasswordChar), 0);
  SendMessageA(txtPassword.Handle, EM_SETLIMITTEXT, 0, 0);
  txtPassword.SetText(Text);
  SendMessageA(txtPassword.Handle, EM_SETSEL, 0, -1);
  Button1.OnClick = [this] { Accept(); };
  Button2.OnClick = [this] { SetModalResult(mrCancel); };
}

void TfrmPassword::FormCreate() { SetCaption(kCaption); }

bool TfrmPassword::OnCommand(int code, int id, HWND) {
  if (id != IDOK) return false;
  Accept();
  return true;
}

void TfrmPassword::Accept() {
  ClearText();
  Text = txtPassword.Text();
  SetModalResult(mrOk);
}

bool CheckConsolePassword() {
  checkedFile.reset();
  try {
    // Only read: closed without saving, unless the start-up goes on with it.
    auto file = std::make_unique<TPolicyFile>();
    if (!file->Readable()) return false;
    std::string stored = ReadStoredPassword();
    if (!AcceptDamagedFile(stored)) return false;
    TfrmPassword dlg(frmMain);
    bool ok;
    if (stored.empty()) {
      file.reset(); // closed before the new one is written, as ever
      ok = AskForNewPassword(dlg);
    } else {
      ok = AskForPassword(dlg, stored, file);
    }
    WipeString(stored);
    if (ok) checkedFile = std::move(file);
    return ok;
  } catch (const EDamagedPassword &e) {
    // Nobody gets in past a password that cannot be checked, nor may a new
    // one be set over it: that would let anybody in.
    Application->MessageBox(std::string(e.what()) + kClosing, Application->Title(),
                            MB_OK | MB_ICONERROR);
    return false;
  } catch (const std::exception &e) {
    Application->HandleException(e);
    return false;
  }
}

std::unique_ptr<TPolicyFile> TakeCheckedPolicyFile() { return std::move(checkedFile); }
