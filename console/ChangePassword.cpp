/*
 * Runs the change-password dialog for up to three counted tries. The dialog copies its edits into
 * OldText, NewText and ConfirmNewText only on OK. ChangeConsolePassword checks those copies
 * against the stored password, turns an old-form stored password into the hash form, and writes
 * the hashed new password. The copies are wiped before each showing and again when the dialog
 * object goes.
 */
#include "ChangePassword.h"

#include "Dialogs.h"
#include "Main.h"
#include "PasswordHash.h"
#include "PasswordStore.h"
#include "Strings.h"
#include "resource.h"

namespace {
const char kOldWrong[] = "The old password you typed was incorrect.  Please type it again.";
const char kNoMatch[] = "The new and confirmed passwords do not match.  Please type them again.";
const char kThreeStrikes[] = "Three strikes and you're out.  Try again later.";

// The hash form of password, the secret's copies wiped whatever happens.
std::string HashAndWipe(std::string &password) {
  std::string form;
  // The secret is wiped also when hashing throws, and the exception then goes on to the caller.
  try {
    form = MakePasswordHash(password);
  } catch (...) {
    WipeString(password);
    throw;
  }
  WipeString(password);
  return form;
}
} // namespace

TfrmChangePassword::TfrmChangePassword(TForm *owner) : TForm(IDD_CHANGEPASSWORD, owner) {}

TfrmChangePassword::~TfrmChangePassword() { ClearTexts(); }

void TfrmChangePassword::ClearTexts() {
  WipeString(OldText);
  WipeString(NewText);
  WipeString(ConfirmNewText);
}

void TfrmChangePassword::OnInit() {
  SetClientSize(357, 139);
  // Its designed place on the screen, not a centred one.
  SetWindowPos(Handle, nullptr, 155, 147, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  cmdOK.Attach(*this, IDOK);
  cmdCancel.Attach(*this, IDCANCEL);
  Label1.Attach(*this, IDC_CP_LABEL1);
  Label2.Attach(*this, IDC_CP_LABEL2);
  Label3.Attach(*this, IDC_CP_LABEL3);
  txtOld.Attach(*this, IDC_TXTOLD);
  txtNew.Attach(*this, IDC_TXTNEW);
  txtConfirmNew.Attach(*this, IDC_TXTCONFIRMNEW);
  Label4.Attach(*this, IDC_CP_LABEL4);
  Label5.Attach(*this, IDC_CP_LABEL5);
  for (TEdit *e : {&txtOld, &txtNew, &txtConfirmNew}) {
    SendMessageA(e->Handle, EM_SETPASSWORDCHAR, '*', 0);
    SendMessageA(e->Handle, EM_SETLIMITTEXT, 0, 0);
  }
  cmdOK.OnClick = [this] { Accept(); };
  cmdCancel.OnClick = [this] { SetModalResult(mrCancel); };
}

bool TfrmChangePassword::OnCommand(int code, int id, HWND) {
  if (id != IDOK) return false;
  Accept();
  return true;
}

void TfrmChangePassword::Accept() {
  // Wiping first clears the previous copies before the new texts replace them.
  ClearTexts();
  OldText = txtOld.Text();
  NewText = txtNew.Text();
  ConfirmNewText = txtConfirmNew.Text();
  SetModalResult(mrOk);
}

bool ChangeConsolePassword() {
  std::string stored = ReadStoredPassword();
  TfrmChangePassword dlg(frmMain);
  // attempt counts only a wrong old password or a confirmation that does not match. Three wrong
  // old passwords show kOldWrong three times, then attempt reaches 4 and the loop ends with the
  // three-strikes message.
  for (int attempt = 1; attempt <= 3;) {
    dlg.ClearTexts();
    if (dlg.ShowModal() == mrCancel) return false;
    if (!StoredPasswordMatches(stored, dlg.OldText, TPasswordMatch::Trimmed)) {
      ShowMessage(kOldWrong);
      ++attempt;
      continue;
    }
    if (IsOldPasswordForm(stored)) {
      // The old form leaves the file at its first successful entry.
      std::string password;
      DecodePassword(stored, PasswordStartKey, password);
      // stored takes the hash form as well, so later rounds compare against it; this rewrite
      // stands even if the user cancels afterwards.
      stored = HashAndWipe(password);
      WriteStoredPassword(stored);
    }
    std::string problem = NewPasswordProblem(dlg.NewText);
    if (!problem.empty()) {
      // The old password was right: asked again without using up a try.
      ShowMessage(problem);
      continue;
    }
    if (!SameText(dlg.NewText, dlg.ConfirmNewText)) {
      ShowMessage(kNoMatch);
      ++attempt;
      continue;
    }
    // HashAndWipe wipes NewText, and ClearTexts then wipes the other two.
    WriteStoredPassword(HashAndWipe(dlg.NewText));
    dlg.ClearTexts();
    return true;
  }
  dlg.ClearTexts();
  ShowMessage(kThreeStrikes);
  return false;
}
