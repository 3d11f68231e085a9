// The console password dialogs in this process: the start-up's password step
// through the main window's start-up, and the menu's change command.
#include "Application.h"
#include "ChangePassword.h"
#include "DialogDriver.h"
#include "Main.h"
#include "MainWindowFixture.h"
#include "Password.h"
#include "PasswordHash.h"
#include "PasswordStore.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "Registry.h"
#include "resource.h"
#include "Strings.h"
#include "TestSupport.h"
#include "UserSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
using Step = TDialogDriver::Step;
// The caption TDialogDriver looks for to find the dialog it plays steps into; the start-up
// password dialog and the change dialog both carry it, so one driver serves either.
const char kCaption[] = "Quorvane Password";
// Notice texts are compared word for word with what TRecordingDialogs caught, so any change to the
// program's wording must be made here too.
const char kInvalid[] = "The Password you entered is invalid";
const char kAgain[] = "The passwords did not match.  Please try again.";
const char kExit[] = "The passwords did not match.  Quorvane will exit.";
const char kSafe[] =
    "Please write this Password in a safe place.  It must be entered every time you use Quorvane";
const char kOldWrong[] = "The old password you typed was incorrect.  Please type it again.";
const char kNoMatch[] = "The new and confirmed passwords do not match.  Please type them again.";
const char kStrikes[] = "Three strikes and you're out.  Try again later.";
// The three prompts are read from IDC_PW_LABEL1: the first when a stored password is checked, the
// next two in turn when a new one is set.
const char kEnterPrompt[] = "Enter the Quorvane password:";
const char kNewPrompt[] = "Enter a new password for Quorvane";
const char kVerifyPrompt[] = "Re-enter the password to verify it";
const char kEmpty[] = "The Quorvane password cannot be empty: anybody could then open Quorvane.  "
                      "Please type a password.";
// Builds the refusal for an over-long new password with its length filled in; TooLong(256) yields
// "... this one has 256.  Please type a shorter one."
std::string TooLong(size_t n) {
  return "The Quorvane password can be at most 255 characters long; this one has " +
         std::to_string(n) + ".  Please type a shorter one.";
}

// One showing of the password dialog: the edit box is filled with text, then press is used, which
// is IDOK by default or one of the driver's kEnter, kEscape or kCloseBox ways to end the dialog.
Step Type(const std::string &text, int press = IDOK) { return Step{{{IDC_TXTPASSWORD, text}}, press}; }
// Fills in nothing and leaves the dialog by press; passing TDialogDriver::kCloseBox closes it by
// its close box instead of the Cancel button.
Step Cancel(int press = IDCANCEL) { return Step{{}, press}; }
// One showing of the change dialog: old, new and confirmation boxes are filled in that order
// before press is used.
Step Change(const std::string &old, const std::string &nw, const std::string &confirm,
            int press = IDOK) {
  return Step{{{IDC_TXTOLD, old}, {IDC_TXTNEW, nw}, {IDC_TXTCONFIRMNEW, confirm}}, press};
}

// What "Mode" holds, to set before a case.
struct TStored {
  // Raw is how a test plants an empty "Mode" or a cut-short hash that the other forms could not
  // produce.
  enum { None, Hash, Old, Raw } form;
  std::string value;
};
TStored NoPassword() { return {TStored::None, ""}; }
TStored HashOf(const std::string &pw) { return {TStored::Hash, pw}; }
TStored OldFormOf(const std::string &pw) { return {TStored::Old, pw}; }

class PasswordDialogTest : public TMainWindowFixture<TfrmMain> {
protected:
  // A policy file with one user and the password given.
  static void MakePasswordFile(const TStored &stored) {
    // Deleting first makes MakePolicyFile start from no file, so nothing from the previous case
    // survives.
    DeleteFileA(PolicyFileName.c_str());
    ASSERT_TRUE(MakePolicyFile({"Ann"}));
    // The writes below go through while this file object is open and reach the disk only with
    // Commit at the end.
    TPolicyFile file;
    ASSERT_TRUE(file.Readable());
    // The hash form is produced by the program's own MakePasswordHash, so the start-up sees
    // exactly what it would have stored itself.
    if (stored.form == TStored::Hash) WriteStoredPassword(MakePasswordHash(stored.value));
    if (stored.form == TStored::Old) {
      std::string e;
      // The old form is EncodePassword applied with PasswordStartKey; the test of replacement then
      // checks this value is gone after a right entry.
      EncodePassword(stored.value, PasswordStartKey, e);
      WriteStoredPassword(e);
    }
    // For example {TStored::Raw, ""} leaves an empty "Mode", and half of a hash leaves a value
    // that cannot be a whole one.
    if (stored.form == TStored::Raw) WriteStoredPassword(stored.value);
    ASSERT_TRUE(file.Commit());
  }
  // "Mode" as the file holds it once no program has it open.
  static std::string ModeInFile() {
    // Only with no program holding the file open does reading it here show what is on disk rather
    // than what a running console may still change.
    EXPECT_FALSE(PolicyLoaded);
    TPolicyFile file;
    return ReadStoredPassword();
  }
  // With withCheck true the form's CheckConsolePassword is set before the start-up runs, so the
  // password step happens; false starts the console as if the password had already been entered.
  TfrmMain &Start(bool withCheck) {
    return TMainWindowFixture::Start([withCheck](TfrmMain &f) {
      if (withCheck) f.CheckConsolePassword = CheckConsolePassword;
    });
  }
  // Closing and dropping the form lets the console give up the policy file, which ModeInFile and
  // the file checks after it depend on.
  void CloseConsole() {
    if (form && !form->Closed()) form->Close();
    form.reset();
  }
  // Keeps the message box texts in the order shown, so a case can compare the whole sequence of
  // notices at once.
  static std::vector<std::string> Texts(const TRecordingDialogs &d) {
    std::vector<std::string> v;
    for (auto &b : d.boxes) v.push_back(b.text);
    return v;
  }
};

TEST_F(PasswordDialogTest, StartUpAsksForTheStoredPassword) {
  struct {
    const char *name;
    TStored stored;
    std::vector<Step> steps;
    bool goesOn;
    std::vector<std::string> notices;
    std::vector<std::string> boxTexts; // what txtPassword showed at each showing
  } cases[] = {
      {"right in other letters", HashOf("Open Sesame"), {Type("oPEN sESAME")}, true, {}, {""}},
      {"Enter accepts", HashOf("Open Sesame"), {Type("OPEN SESAME", TDialogDriver::kEnter)}, true, {}, {""}},
      {"wrong three times",
       HashOf("Open Sesame"),
       {Type("Open Sesame!"), Type("Open"), Type("")},
       false,
       {kInvalid, kInvalid, kInvalid},
       {"", "Open Sesame!", "Open"}},
      {"wrong, then right", HashOf("Open Sesame"), {Type("open"), Type("open sesame")}, true, {kInvalid}, {"", "open"}},
      {"a trailing blank counts", HashOf("pin "), {Type("PIN"), Type("PIN ")}, true, {kInvalid}, {"", "PIN"}},
      {"other bytes count", HashOf("caf\xe9"), {Type("CAF\xc9"), Type("CAF\xe9")}, true, {kInvalid}, {"", "CAF\xc9"}},
      {"Cancel", HashOf("Open Sesame"), {Cancel()}, false, {}, {""}},
      {"Cancel after a wrong one", HashOf("Open Sesame"), {Type("x"), Cancel()}, false, {kInvalid}, {"", "x"}},
      {"Esc", HashOf("Open Sesame"), {Type("open sesame", TDialogDriver::kEscape)}, false, {}, {""}},
      {"close box", HashOf("Open Sesame"), {Type("open sesame", TDialogDriver::kCloseBox)}, false, {}, {""}},
  };
  // Each case builds its own file and console, so a failed case cannot change what the next one
  // sees.
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    MakePasswordFile(c.stored);
    // Kept to show afterwards that neither a right nor a wrong entry rewrites a password already
    // stored as a hash.
    std::string before = ModeInFile();
    // The recorder catches every message box; the driver answers each showing of the captioned
    // dialog with the next step, and a showing with no step left is marked unexpected.
    TRecordingDialogs dialogs;
    TDialogDriver driver(kCaption, c.steps);
    TfrmMain &f = Start(true);
    // QuitRequested is set exactly when the start-up gives up, so it must equal not going on.
    EXPECT_EQ(!c.goesOn, QuitRequested);
    EXPECT_EQ(0u, driver.StepsLeft());
    EXPECT_EQ(c.notices, Texts(dialogs));
    for (auto &b : dialogs.boxes) {
      EXPECT_EQ("Quorvane", b.caption);
      EXPECT_EQ(0u, b.flags & (MB_ICONMASK | MB_TYPEMASK)); // a plain notice: OK, no icon
    }
    // One text per showing: after a wrong try the box still holds that try, so "wrong three times"
    // shows "", then "Open Sesame!", then "Open".
    ASSERT_EQ(c.boxTexts.size(), driver.shown.size());
    for (size_t i = 0; i < driver.shown.size(); ++i) {
      auto &s = driver.shown[i];
      EXPECT_FALSE(s.unexpected);
      EXPECT_EQ(kEnterPrompt, s.texts[IDC_PW_LABEL1]);
      EXPECT_EQ(c.boxTexts[i], s.texts[IDC_TXTPASSWORD]);
      EXPECT_TRUE(s.styles[IDC_TXTPASSWORD] & ES_PASSWORD);
      EXPECT_EQ('*', s.passwordChars[IDC_TXTPASSWORD]);
      EXPECT_EQ(IDC_TXTPASSWORD, s.focus);
    }
    // A start that goes on lists the one user, Ann, that MakePasswordFile put in the file; a
    // stopped one lists none.
    EXPECT_EQ(c.goesOn ? 1 : 0, f.lvUsers.Count());
    CloseConsole();
    EXPECT_EQ(before, ModeInFile()); // a hash form stays as it was
  }
}

// From the password to the listed users the file is loaded once; a check
// that writes the file, or one that fails, loads it as often as ever.
TEST_F(PasswordDialogTest, TheFileThePasswordIsReadFromServesTheStartUp) {
  struct {
    const char *name;
    TStored stored;
    std::vector<Step> steps;
    bool goesOn;
    unsigned long loads;
  } cases[] = {
      {"right", HashOf("Open Sesame"), {Type("open sesame")}, true, 1},
      // read, the new form written, the start-up
      {"old form, replaced", OldFormOf("Old Pass"), {Type("old pass")}, true, 3},
      // read, then the start-up's open that closes it untouched
      {"cancelled", HashOf("Open Sesame"), {Cancel()}, false, 2},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    MakePasswordFile(c.stored);
    TRecordingDialogs dialogs;
    TDialogDriver driver(kCaption, c.steps);
    // Counting from here takes in only the loads made by this start-up.
    unsigned long before = PolicyLoadCount();
    TfrmMain &f = Start(true);
    EXPECT_EQ(!c.goesOn, QuitRequested);
    // A right hash takes one load shared by check and start-up; the old form adds a load to write
    // the new form and one for the start-up, 3 in all; a cancel reads once, then the start-up
    // opens and closes it, 2.
    EXPECT_EQ(c.loads, PolicyLoadCount() - before);
    EXPECT_EQ(c.goesOn ? 1 : 0, f.lvUsers.Count());
    EXPECT_TRUE(PolicyLoaded);
    EXPECT_EQ(nullptr, TakeCheckedPolicyFile()); // the start-up has it
    // What the console changes reaches the file through it.
    if (c.goesOn) Users->AddUser("Bob");
    CloseConsole();
    EXPECT_FALSE(PolicyLoaded);
    EXPECT_EQ(c.goesOn ? std::vector<std::string>({"Ann", "Bob"}) : std::vector<std::string>{"Ann"},
              UsersInFile());
  }
}

// The users are read while the password is checked; a kept copy that then
// replaces the file is listed instead, whatever was read meanwhile.
TEST_F(PasswordDialogTest, TheListShowsTheUsersOfTheFileTheStartUpGoesOnWith) {
  struct {
    const char *name;
    bool leftOver;
    int answer;
    std::vector<std::string> listed;
  } cases[] = {{"the file checked", false, 0, {"Ann"}},
               {"a kept copy taken", true, IDYES, {"Ann", "Cy"}},
               {"a kept copy deleted", true, IDNO, {"Ann"}}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    MakePasswordFile(HashOf("Open Sesame"));
    if (c.leftOver) {
      // A console killed with the file open left a user the file lacks.
      TRegistry reg;
      // Loading the hive from the file and leaving it loaded copies a console killed while the
      // file was open, so the start-up meets a kept copy with Cy in it.
      reg.SetRootKey(HKEY_LOCAL_MACHINE);
      ASSERT_EQ(ERROR_SUCCESS, reg.LoadKey(HiveKeyName, PolicyFileName));
      reg.CreateKey(UsersKeyName + "\\Cy");
    }
    TRecordingDialogs dialogs;
    // The one answer goes to the question about the kept copy: IDYES lists Ann and Cy, IDNO only
    // Ann; with no kept copy no box appears and the 0 is never used.
    dialogs.answers = {c.answer};
    TDialogDriver driver(kCaption, {Type("open sesame")});
    TfrmMain &f = Start(true);
    EXPECT_FALSE(QuitRequested);
    // One box only when there was a kept copy to ask about; the password itself is accepted
    // without notice.
    EXPECT_EQ(c.leftOver ? 1u : 0u, dialogs.boxes.size());
    std::vector<std::string> listed;
    for (int i = 0; i < f.lvUsers.Count(); ++i) listed.push_back(f.lvUsers.ItemCaption(i));
    EXPECT_EQ(c.listed, listed);
    ASSERT_NE(nullptr, Users);
    // The console's Users must hold the same users as the list, so both come from the same file.
    EXPECT_EQ(c.listed.size(), static_cast<size_t>(Users->Count()));
    CloseConsole();
  }
}

TEST_F(PasswordDialogTest, StartUpWithoutAPasswordSetsANewOne) {
  struct {
    const char *name;
    TStored stored;
    std::vector<Step> steps;
    bool goesOn;
    std::vector<std::string> notices;
    const char *storedAfter; // nullptr: nothing stored
  } cases[] = {
      {"matching", NoPassword(), {Type("Tiger 7"), Type("Tiger 7")}, true, {kSafe}, "TIGER 7"},
      {"case counts in the repetition",
       NoPassword(),
       {Type("Tiger"), Type("tiger"), Type("Lion"), Type("Lion")},
       true,
       {kAgain, kSafe},
       "lion"},
      {"three mismatches",
       NoPassword(),
       {Type("a"), Type("b"), Type("c"), Type("C"), Type("d "), Type("d")},
       false,
       {kAgain, kAgain, kExit},
       nullptr},
      {"an empty Mode is no password", {TStored::Raw, ""}, {Type("x"), Type("x")}, true, {kSafe}, "x"},
      {"Cancel at the first", NoPassword(), {Cancel()}, false, {}, nullptr},
      {"Cancel at the repetition", NoPassword(), {Type("Tiger"), Cancel(TDialogDriver::kCloseBox)}, false, {}, nullptr},
      {"Cancel after a mismatch",
       NoPassword(),
       {Type("Tiger"), Type("Tigger"), Type("Tiger", TDialogDriver::kEscape)},
       false,
       {kAgain},
       nullptr},
  };
  // "case counts in the repetition" shows Tiger then tiger as a mismatch, and "three mismatches"
  // shows "d " then "d": the repetition must match byte for byte, trailing blanks included.
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    MakePasswordFile(c.stored);
    TRecordingDialogs dialogs;
    TDialogDriver driver(kCaption, c.steps);
    TfrmMain &f = Start(true);
    EXPECT_EQ(!c.goesOn, QuitRequested);
    EXPECT_EQ(0u, driver.StepsLeft());
    EXPECT_EQ(c.notices, Texts(dialogs));
    ASSERT_EQ(c.steps.size(), driver.shown.size());
    for (size_t i = 0; i < driver.shown.size(); ++i) {
      auto &s = driver.shown[i];
      EXPECT_FALSE(s.unexpected);
      // Even showings ask for the new password and odd ones for its repetition; with six steps, as
      // in "three mismatches", that is three pairs.
      EXPECT_EQ(i % 2 ? kVerifyPrompt : kNewPrompt, s.texts[IDC_PW_LABEL1]);
      EXPECT_EQ("", s.texts[IDC_TXTPASSWORD]); // emptied for every entry
      EXPECT_TRUE(s.styles[IDC_TXTPASSWORD] & ES_PASSWORD);
      EXPECT_EQ('*', s.passwordChars[IDC_TXTPASSWORD]);
    }
    EXPECT_EQ(c.goesOn ? 1 : 0, f.lvUsers.Count());
    CloseConsole();
    std::string mode = ModeInFile();
    // A stopped start leaves "Mode" empty, the same as before the case.
    if (!c.storedAfter) {
      EXPECT_EQ("", mode);
      continue;
    }
    // What is stored is a hash, not the typed text.
    EXPECT_TRUE(IsPasswordHash(mode)) << mode;
    // storedAfter may differ in letter case from what was typed, as "TIGER 7" for "Tiger 7", since
    // the match ignores A-Z case.
    EXPECT_TRUE(StoredPasswordMatches(mode, c.storedAfter, TPasswordMatch::Whole));
    // The password must not appear in the stored value even after both are upper-cased, so neither
    // its plain text nor a case-folded copy is kept.
    EXPECT_EQ(std::string::npos, UpperCaseAZ(mode).find(UpperCaseAZ(c.storedAfter)));
  }
}

TEST_F(PasswordDialogTest, AFirstStartThatEndsAtThePasswordWritesNoFile) {
  struct {
    const char *name;
    std::vector<Step> steps;
    std::vector<std::string> notices;
  } cases[] = {
      {"Cancel at the first prompt", {Cancel()}, {}},
      {"close box at the repetition", {Type("Tiger"), Cancel(TDialogDriver::kCloseBox)}, {}},
      {"three mismatches", {Type("a"), Type("b"), Type("c"), Type("C"), Type("d "), Type("d")},
       {kAgain, kAgain, kExit}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // No policy file at all, so this is a first start and the password step must create one to
    // store anything.
    DeleteFileA(PolicyFileName.c_str());
    TRecordingDialogs dialogs;
    TDialogDriver driver(kCaption, c.steps);
    Start(true);
    EXPECT_TRUE(QuitRequested);
    EXPECT_EQ(0u, driver.StepsLeft());
    CloseConsole();
    EXPECT_EQ(c.notices, Texts(dialogs)); // and no word of lost changes
    EXPECT_FALSE(PolicyLoaded);
    // Neither the file nor the loaded hive key may be left behind by a start that stopped at the
    // password.
    EXPECT_FALSE(FileExists(PolicyFileName));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, HiveKeyName));
  }
}

TEST_F(PasswordDialogTest, ANewPasswordIsNeitherEmptyNorLongerThan255AndIsAskedForAgain) {
  // 255 characters is the largest accepted length and 256 the smallest refused, so both sides of
  // the limit are tried.
  const std::string longest(255, 'k'), tooLong(256, 'k');
  struct {
    const char *name;
    std::vector<Step> steps;
    std::vector<const char *> prompts;
    bool goesOn;
    std::vector<std::string> notices;
    std::string storedAfter; // empty: nothing stored
  } cases[] = {
      {"empty, then a real one",
       {Type(""), Type("Tiger"), Type("Tiger")},
       {kNewPrompt, kNewPrompt, kVerifyPrompt},
       true,
       {kEmpty, kSafe},
       "Tiger"},
      {"one too long, then the longest",
       {Type(tooLong), Type(longest), Type(longest)},
       {kNewPrompt, kNewPrompt, kVerifyPrompt},
       true,
       {TooLong(256), kSafe},
       longest},
      {"refusals use up no attempt",
       {Type(""), Type("a"), Type("b"), Type(""), Type("c"), Type("d"), Type(tooLong), Type("e"), Type("f")},
       {kNewPrompt, kNewPrompt, kVerifyPrompt, kNewPrompt, kNewPrompt, kVerifyPrompt, kNewPrompt, kNewPrompt,
        kVerifyPrompt},
       false,
       {kEmpty, kAgain, kEmpty, kAgain, TooLong(256), kExit},
       ""},
      {"empty, then Cancel", {Type(""), Cancel()}, {kNewPrompt, kNewPrompt}, false, {kEmpty}, ""},
  };
  // In "refusals use up no attempt" the empty, empty and too-long entries give three refusals,
  // while only a/b, c/d and e/f count: the third mismatch, not the third refusal, ends the start.
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    MakePasswordFile(NoPassword());
    TRecordingDialogs dialogs;
    TDialogDriver driver(kCaption, c.steps);
    Start(true);
    EXPECT_EQ(!c.goesOn, QuitRequested);
    EXPECT_EQ(0u, driver.StepsLeft());
    EXPECT_EQ(c.notices, Texts(dialogs));
    // A refused entry brings back the new-password prompt rather than the verify prompt, so the
    // prompts do not simply alternate.
    ASSERT_EQ(c.prompts.size(), driver.shown.size());
    for (size_t i = 0; i < driver.shown.size(); ++i) {
      EXPECT_FALSE(driver.shown[i].unexpected);
      EXPECT_EQ(c.prompts[i], driver.shown[i].texts[IDC_PW_LABEL1]) << i;
    }
    CloseConsole();
    std::string mode = ModeInFile();
    // An empty storedAfter marks a start that stored nothing, so "Mode" must still be empty.
    if (c.storedAfter.empty()) {
      EXPECT_EQ("", mode);
    } else {
      EXPECT_TRUE(StoredPasswordMatches(mode, c.storedAfter, TPasswordMatch::Whole));
    }
  }
}

TEST_F(PasswordDialogTest, AnOldFormPasswordIsCheckedAndReplacedByTheHashForm) {
  // A password whose old form begins with a zero byte, and a plain one.
  const std::string zeroFirst = std::string(1, static_cast<char>(PasswordStartKey >> 8)) + "ld pass";
  // Each password runs the refused case and then the accepted one on the same file.
  for (const std::string &pw : {std::string("Old Pass"), zeroFirst}) {
    SCOPED_TRACE(pw);
    MakePasswordFile(OldFormOf(pw));
    std::string old = ModeInFile();
    // The old form keeps the password's length; for zeroFirst this also fails if the stored value
    // was cut at its first byte.
    ASSERT_EQ(pw.size(), old.size());
    {
      // Refused and cancelled: the old form stays.
      TRecordingDialogs dialogs;
      // One wrong entry, pw with an x added, then Cancel, which must leave the old form in place.
      TDialogDriver driver(kCaption, {Type(pw + "x"), Cancel()});
      Start(true);
      EXPECT_TRUE(QuitRequested);
      EXPECT_EQ(std::vector<std::string>{kInvalid}, Texts(dialogs));
      CloseConsole();
      EXPECT_EQ(old, ModeInFile());
    }
    {
      TRecordingDialogs dialogs;
      // Typing the password upper-cased is still accepted, so the old form is checked without
      // regard to A-Z case.
      TDialogDriver driver(kCaption, {Type(UpperCaseAZ(pw))});
      Start(true);
      EXPECT_FALSE(QuitRequested);
      EXPECT_TRUE(dialogs.boxes.empty());
      // The new form is in the file at once, before the console closes.
      EXPECT_TRUE(IsPasswordHash(ReadStoredPassword()));
      CloseConsole();
    }
    std::string mode = ModeInFile();
    EXPECT_TRUE(IsPasswordHash(mode));
    EXPECT_TRUE(StoredPasswordMatches(mode, pw, TPasswordMatch::Whole));
    // The new hash must not contain the old form anywhere.
    EXPECT_EQ(std::string::npos, mode.find(old));
  }
}

TEST_F(PasswordDialogTest, SamePasswordTwoFilesTwoValues) {
  std::string modes[2];
  // Both files get the same password, set the same way, in turn.
  for (auto &m : modes) {
    MakePasswordFile(NoPassword());
    TRecordingDialogs dialogs;
    TDialogDriver driver(kCaption, {Type("Same one"), Type("Same one")});
    Start(true);
    CloseConsole();
    m = ModeInFile();
    // Stored from "Same one", it matches "same one", since letter case is not compared.
    EXPECT_TRUE(StoredPasswordMatches(m, "same one", TPasswordMatch::Whole));
  }
  // The same password gives a different "Mode" in each file, so equal values cannot show that two
  // files share a password.
  EXPECT_NE(modes[0], modes[1]);
}

TEST_F(PasswordDialogTest, AModeOfAnotherTypeIsADamagedPasswordAndLetsNobodyIn) {
  struct {
    const char *name;
    DWORD type;
    std::string data;
  } cases[] = {{"a number", REG_DWORD, std::string("\x07\0\0\0", 4)},
               {"binary", REG_BINARY, "\x01\x02\x03"},
               {"a list of strings", REG_MULTI_SZ, std::string("a\0b\0\0", 5)}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    MakePasswordFile(NoPassword());
    // The file is loaded, "Mode" is given another type under Config and the file unloaded again,
    // so the start-up reads the file as it now is.
    ASSERT_TRUE(LoadPolicyFile());
    ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, HiveKeyName + "\\Config", "Mode", c.type, c.data));
    ASSERT_TRUE(UnloadPolicyFile());
    TRecordingDialogs dialogs;
    // With no steps, any showing of the password dialog would be marked unexpected.
    TDialogDriver driver(kCaption, {});
    TfrmMain &f = Start(true);
    EXPECT_TRUE(QuitRequested);
    EXPECT_TRUE(driver.shown.empty()) << "neither asked for a password nor for a new one";
    ASSERT_EQ(1u, dialogs.boxes.size());
    const std::string &text = dialogs.boxes[0].text;
    // The one message must say the password is damaged, name the file and "Mode" and speak of a
    // backup.
    for (const std::string &part : {std::string("password"), std::string("damaged"), PolicyFileName,
                                    std::string("\"Mode\""), std::string("backup")})
      EXPECT_NE(std::string::npos, text.find(part)) << part << " in: " << text;
    // The system's own wording for the wrong type must not reach the message.
    EXPECT_EQ(std::string::npos, text.find("Invalid data type")) << text;
    EXPECT_EQ(MB_ICONERROR, dialogs.boxes[0].flags & MB_ICONMASK);
    EXPECT_EQ(0, f.lvUsers.Count());
    // The console closes by itself within 3000 milliseconds.
    EXPECT_TRUE(PumpUntil([&] { return f.Closed(); }, 3000));
    CloseConsole();
    // Reloading shows "Mode" kept with its type and bytes: the damaged value is neither cleared
    // nor replaced.
    ASSERT_TRUE(LoadPolicyFile());
    DWORD type = 0;
    std::string data;
    EXPECT_TRUE(GetRawValue(HKEY_LOCAL_MACHINE, HiveKeyName + "\\Config", "Mode", type, data));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.data, data);
    UnloadPolicyFile();
  }
}

TEST_F(PasswordDialogTest, AnUnreadableFileFailsTheStepAndIsLeftAlone) {
  // 2000 bytes of one repeated value, which the start-up cannot load as a policy file.
  const std::string garbage(2000, '\x5a');
  WriteFileBytes(PolicyFileName, garbage);
  TRecordingDialogs dialogs;
  TDialogDriver driver(kCaption, {});
  TfrmMain &f = Start(true);
  EXPECT_TRUE(QuitRequested);
  EXPECT_TRUE(driver.shown.empty()); // no password asked for a file that cannot be read
  ASSERT_EQ(1u, dialogs.boxes.size()); // said once, by the start-up
  EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find("could not be opened"));
  EXPECT_TRUE(PumpUntil([&] { return f.Closed(); }, 3000));
  // The file is left byte for byte as it was.
  EXPECT_EQ(garbage, ReadFileBytes(PolicyFileName));
}

TEST_F(PasswordDialogTest, AFailureToStoreIsReportedAndTheConsoleCloses) {
  // The policy file's folder is replaced by a file: the new file cannot be made.
  MakePasswordFile(NoPassword());
  DeleteFileA(PolicyFileName.c_str());
  std::string folder = TestFolder() + "nowhere";
  WriteFileBytes(folder, "a file, not a folder");
  // The policy file now names a place inside a plain file, where no file can be created.
  PolicyFileName = folder + "\\Quorv.pol";
  TRecordingDialogs dialogs;
  // The start-up says first that nothing can be written there; on a look
  // without changes the password step still cannot store its new password.
  dialogs.answers = {IDYES};
  TDialogDriver driver(kCaption, {Type("Tiger"), Type("Tiger")});
  TfrmMain &f = Start(true);
  EXPECT_TRUE(QuitRequested);
  // At least two boxes: the start-up's word about a read-only place first, then the failure to
  // store.
  ASSERT_GE(dialogs.boxes.size(), 2u);
  EXPECT_NE(std::string::npos, dialogs.boxes[0].text.find("read-only")) << dialogs.boxes[0].text;
  EXPECT_EQ(0u, dialogs.boxes[1].text.find("The console password could not be stored."));
  // The failure is shown as an error, unlike the plain notices of the password dialog.
  EXPECT_EQ(MB_ICONERROR, dialogs.boxes[1].flags & MB_ICONMASK);
  for (auto &b : dialogs.boxes) EXPECT_NE(kSafe, b.text); // never reported as done
  EXPECT_TRUE(PumpUntil([&] { return f.Closed(); }, 3000));
}

class ChangePasswordTest : public PasswordDialogTest {
protected:
  // The running console, started with the password already entered.
  TfrmMain &Running(const TStored &stored) {
    MakePasswordFile(stored);
    // No password check here: the menu command is tried on a console that is already running.
    TfrmMain &f = Start(false);
    EXPECT_FALSE(QuitRequested);
    return f;
  }
  static void ClickMenu(TfrmMain &f) {
    // SendMessageA returns only after the command is handled, so the dialog's steps have all run
    // once ClickMenu returns.
    SendMessageA(f.Handle, WM_COMMAND, MAKEWPARAM(IDM_QUORVANEPASSWORD, 0), 0);
  }
};

TEST_F(ChangePasswordTest, TheMenuCommandChangesThePassword) {
  struct {
    const char *name;
    TStored stored;
    std::vector<Step> steps;
    std::vector<std::string> notices;
    const char *storedAfter;   // nullptr: "Mode" unchanged
    const char *notAccepted;   // a password that must no longer match, or nullptr
  } cases[] = {
      {"right old, matching new", HashOf("Open Sesame"), {Change("OPEN sesame", "Tiger", "Tiger")}, {}, "tiger", "open sesame"},
      {"new and confirmation compared without case",
       HashOf("Open Sesame"),
       {Change("open sesame", "Tiger", "tIGER")},
       {},
       "TIGER",
       nullptr},
      {"wrong old, then Cancel", HashOf("Open Sesame"), {Change("open", "a", "a"), Cancel()}, {kOldWrong}, nullptr, nullptr},
      {"mismatch, then right",
       HashOf("Open Sesame"),
       {Change("open sesame", "a", "b"), Change("open sesame", "Lion", "Lion")},
       {kNoMatch},
       "lion",
       nullptr},
      {"three strikes",
       HashOf("Open Sesame"),
       {Change("x", "a", "a"), Change("open sesame", "a", "b"), Change("", "", "")},
       {kOldWrong, kNoMatch, kOldWrong, kStrikes},
       nullptr,
       nullptr},
      {"the stored blanks are not typed here",
       HashOf("  pin\t"),
       {Change("  pin\t", "n", "n"), Change("PIN", "n", "n")},
       {kOldWrong},
       "N",
       nullptr},
      {"no password: only an empty old one",
       NoPassword(),
       {Change(" ", "Neu", "Neu"), Change("", "Neu", "neu")},
       {kOldWrong},
       "neu",
       nullptr},
      {"Esc", HashOf("Open Sesame"), {Change("open sesame", "a", "a", TDialogDriver::kEscape)}, {}, nullptr, nullptr},
      {"Enter", HashOf("Open Sesame"), {Change("open sesame", "Ent", "ent", TDialogDriver::kEnter)}, {}, "ent", nullptr},
  };
  // "three strikes" runs wrong old, mismatch, wrong old and then kStrikes; a mismatch uses up a
  // try just as a wrong old password does.
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    TfrmMain &f = Running(c.stored);
    // Read from the file the running console holds open, for the cases that must leave it
    // unchanged.
    std::string before = ReadStoredPassword();
    TRecordingDialogs dialogs;
    TDialogDriver driver(kCaption, c.steps);
    ClickMenu(f);
    EXPECT_EQ(0u, driver.StepsLeft());
    EXPECT_EQ(c.notices, Texts(dialogs));
    for (auto &b : dialogs.boxes) EXPECT_EQ(0u, b.flags & (MB_ICONMASK | MB_TYPEMASK));
    ASSERT_EQ(c.steps.size(), driver.shown.size());
    for (auto &s : driver.shown) {
      EXPECT_FALSE(s.unexpected);
      for (int id : {IDC_TXTOLD, IDC_TXTNEW, IDC_TXTCONFIRMNEW}) {
        EXPECT_EQ("", s.texts[id]); // every try starts empty
        EXPECT_TRUE(s.styles[id] & ES_PASSWORD);
        EXPECT_EQ('*', s.passwordChars[id]);
      }
      // Each showing starts with the focus in the old-password box.
      EXPECT_EQ(IDC_TXTOLD, s.focus);
    }
    std::string now = ReadStoredPassword(); // in the open file, at once
    // A null storedAfter means the command ended with nothing stored.
    if (!c.storedAfter) {
      EXPECT_EQ(before, now);
    } else if (!*c.storedAfter) {
      EXPECT_EQ("", now);
    } else {
      EXPECT_TRUE(IsPasswordHash(now));
      EXPECT_TRUE(StoredPasswordMatches(now, c.storedAfter, TPasswordMatch::Whole));
      if (c.notAccepted) {
        // After a change the previous password must no longer be accepted.
        EXPECT_FALSE(StoredPasswordMatches(now, c.notAccepted, TPasswordMatch::Whole));
      }
    }
    CloseConsole();
    EXPECT_EQ(now, ModeInFile()); // and in the file once the console closed
  }
}

TEST_F(ChangePasswordTest, ANewPasswordIsNeitherEmptyNorLongerThan255AndIsAskedForAgain) {
  const std::string longest(255, 'k'), tooLong(256, 'k');
  TfrmMain &f = Running(HashOf("Open Sesame"));
  std::string before = ReadStoredPassword();
  {
    // Refusals of the new password use up no try: after three of them, and a
    // wrong old password, the right one is still taken.
    TRecordingDialogs dialogs;
    // The empty, too-long and empty-with-a-confirmation refusals do not count; only "x" as old
    // password uses a try, so the fifth entry still goes through.
    TDialogDriver driver(kCaption, {Change("open sesame", "", ""), Change("open sesame", tooLong, tooLong),
                                    Change("x", "a", "a"), Change("open sesame", "", "x"),
                                    Change("open sesame", longest, longest)});
    ClickMenu(f);
    EXPECT_EQ(0u, driver.StepsLeft());
    // An empty new password with "x" as confirmation is refused as empty, not as a mismatch, so
    // emptiness is checked first.
    EXPECT_EQ((std::vector<std::string>{kEmpty, TooLong(256), kOldWrong, kEmpty}), Texts(dialogs));
  }
  std::string now = ReadStoredPassword();
  EXPECT_NE(before, now);
  EXPECT_TRUE(StoredPasswordMatches(now, longest, TPasswordMatch::Whole));
  {
    // Cancel after a refusal stores nothing.
    TRecordingDialogs dialogs;
    // The old password is now the 255-character one, so the refusal here is only for the empty new
    // one.
    TDialogDriver driver(kCaption, {Change(longest, "", ""), Cancel()});
    ClickMenu(f);
    EXPECT_EQ(std::vector<std::string>{kEmpty}, Texts(dialogs));
  }
  // The refusal and Cancel left the stored password as the first change made it.
  EXPECT_EQ(now, ReadStoredPassword());
  CloseConsole();
  EXPECT_EQ(now, ModeInFile());
}

TEST_F(ChangePasswordTest, TheDialogsLookAsTheyShould) {
  TfrmMain &f = Running(HashOf("pw"));
  HMENU menu = GetMenu(f.Handle);
  // The menu command must be enabled for ClickMenu to stand for a user's click.
  EXPECT_EQ(0u, GetMenuState(menu, IDM_QUORVANEPASSWORD, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
  // One recorder for both dialogs, so the check at the end covers every message box from both.
  TRecordingDialogs dialogs;
  {
    TDialogDriver driver(kCaption, {Cancel()});
    ClickMenu(f);
    ASSERT_EQ(1u, driver.shown.size());
    auto &s = driver.shown[0];
    EXPECT_EQ("OK", s.texts[IDOK]);
    EXPECT_EQ("Cancel", s.texts[IDCANCEL]);
    // OK is the default button, which is why Enter accepts in the earlier cases.
    EXPECT_EQ(BS_DEFPUSHBUTTON, s.styles[IDOK] & BS_TYPEMASK);
    EXPECT_EQ("&Old password:", s.texts[IDC_CP_LABEL1]);
    EXPECT_EQ("&New password:", s.texts[IDC_CP_LABEL2]);
    EXPECT_EQ("Con&firm new password:", s.texts[IDC_CP_LABEL3]);
    EXPECT_EQ("(This password only controls access to Quorvane.", s.texts[IDC_CP_LABEL4]);
    EXPECT_EQ("It is not the user's password for logging onto Windows.)", s.texts[IDC_CP_LABEL5]);
  }
  CloseConsole();
  // A fresh file and a start with the check bring up the start-up password dialog for the same
  // look checks.
  MakePasswordFile(HashOf("pw"));
  TDialogDriver driver(kCaption, {Cancel()});
  Start(true);
  ASSERT_EQ(1u, driver.shown.size());
  auto &s = driver.shown[0];
  EXPECT_EQ("OK", s.texts[IDOK]);
  EXPECT_EQ(BS_DEFPUSHBUTTON, s.styles[IDOK] & BS_TYPEMASK);
  EXPECT_EQ("Cancel", s.texts[IDCANCEL]);
  EXPECT_EQ("(This password only controls access to Quorvane.", s.texts[IDC_PW_LABEL2]);
  EXPECT_EQ("It is not the user's password for logging onto Windows.)", s.texts[IDC_PW_LABEL3]);
  EXPECT_TRUE(dialogs.boxes.empty());
}
} // namespace

namespace {
// A file that loads but is damaged is said, naming the file and a copy of it
// as it was found, before anything is asked or written; the administrator
// decides whether the console goes on with what could be read.
TEST_F(PasswordDialogTest, ADamagedFileIsSaidAndKeptBeforeTheCheckAndNothingIsWrittenUnasked) {
  struct {
    const char *name;
    int answer;
    bool goesOn;
  } cases[] = {{"No: closes", IDNO, false}, {"Yes: opens what could be read", IDYES, true}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(PolicyFileName.c_str());
    std::vector<std::string> names;
    // Twenty users, User10 to User29, give the file enough content to be cut inside.
    for (int i = 0; i < 20; ++i) names.push_back("User" + std::to_string(10 + i));
    ASSERT_TRUE(MakePolicyFile(names));
    {
      TPolicyFile file;
      WriteStoredPassword(MakePasswordHash("pw"));
      ASSERT_TRUE(file.Commit());
    }
    std::string bytes = ReadFileBytes(PolicyFileName);
    // Keeping 8 tenths of the bytes, say 800 of 1000, cuts the file short while leaving part of it
    // loadable.
    bytes.resize(bytes.size() * 8 / 10);
    WriteFileBytes(PolicyFileName, bytes);
    TRecordingDialogs dialogs;
    dialogs.answers = {c.answer};
    TDialogDriver driver(kCaption, {Type("pw")});
    TfrmMain &f = Start(true);
    ASSERT_GE(dialogs.boxes.size(), 1u);
    const std::string &text = dialogs.boxes[0].text;
    // The copy of the file as found is expected beside it, under the name Quorv.bad.
    std::string copy = ExtractFilePath(PolicyFileName) + "Quorv.bad";
    for (const std::string &part : {std::string("damaged"), std::string("cut short"),
                                    "\"" + PolicyFileName + "\"", "\"" + copy + "\""})
      EXPECT_NE(std::string::npos, text.find(part)) << part << " in: " << text;
    // The message is a yes/no question, and the answer decides whether the start-up goes on.
    EXPECT_EQ(static_cast<UINT>(MB_YESNO), dialogs.boxes[0].flags & MB_TYPEMASK);
    // The password dialog comes only after a Yes; with No it is never shown.
    EXPECT_EQ(c.goesOn ? 1u : 0u, driver.shown.size()) << "the password is asked only after the answer";
    EXPECT_EQ(!c.goesOn, QuitRequested);
    if (c.goesOn) {
      // What could be read is some but not all of the twenty users.
      EXPECT_GT(f.lvUsers.Count(), 0);
      EXPECT_LT(f.lvUsers.Count(), 20);
    }
    CloseConsole();
    // Neither answer writes the file, since nothing was changed in it.
    EXPECT_EQ(bytes, ReadFileBytes(PolicyFileName)) << "a start that changed nothing writes nothing";
    // The copy stays only when the console went on with the damaged file, and it holds the bytes
    // as found.
    EXPECT_EQ(c.goesOn, FileExists(copy)) << "kept while the file goes on as read";
    if (c.goesOn) {
      EXPECT_EQ(bytes, ReadFileBytes(copy));
    }
    // Removing the copy keeps the next case from finding one already there.
    DeleteFileA(copy.c_str());
  }
}

// A password that cannot be read whole lets nobody in, and no new one may be
// set over it; the message says so and names the file.
TEST_F(PasswordDialogTest, APasswordCutShortIsADamagedPasswordInANamedFile) {
  const std::string hash = MakePasswordHash("pw");
  enum TCut { HalfAValue, FileCutInIt };
  for (TCut cut : {HalfAValue, FileCutInIt}) {
    SCOPED_TRACE(cut == HalfAValue ? "a \"Mode\" cut in half" : "the file cut in the middle of it");
    // HalfAValue writes the first half of a real hash as it is; FileCutInIt stores a whole hash
    // and cuts the file afterwards.
    MakePasswordFile(cut == HalfAValue ? TStored{TStored::Raw, hash.substr(0, hash.size() / 2)} : HashOf("pw"));
    std::string bytes = ReadFileBytes(PolicyFileName);
    if (cut == FileCutInIt) {
      // Its bytes are written as hex, several lines long: cut inside them.
      size_t at = bytes.find("\"Mode\"=");
      ASSERT_NE(std::string::npos, at);
      size_t cut = at + 120;
      while (bytes[cut - 1] == '\n' || bytes[cut - 1] == '\\') ++cut;
      bytes.resize(cut);
      WriteFileBytes(PolicyFileName, bytes);
    }
    TRecordingDialogs dialogs;
    // Steps are given, but none may be used: a damaged password must be neither checked nor
    // replaced.
    TDialogDriver driver(kCaption, {Type("pw"), Type("pw"), Type("pw")});
    TfrmMain &f = Start(true);
    EXPECT_TRUE(QuitRequested);
    EXPECT_TRUE(driver.shown.empty()) << "neither asked for the password nor for a new one";
    ASSERT_EQ(1u, dialogs.boxes.size()) << ::testing::PrintToString(Texts(dialogs));
    const std::string &text = dialogs.boxes[0].text;
    for (const std::string &part : {std::string("damaged"), std::string("password"), "\"" + PolicyFileName + "\""})
      EXPECT_NE(std::string::npos, text.find(part)) << part << " in: " << text;
    // The message must not be the wrong-password notice, which would suggest a retry could
    // succeed.
    EXPECT_EQ(std::string::npos, text.find(kInvalid)) << text;
    EXPECT_TRUE(PumpUntil([&] { return f.Closed(); }, 3000));
    CloseConsole();
    EXPECT_EQ(bytes, ReadFileBytes(PolicyFileName));
    // Removes any copy kept of the damaged file, so it cannot affect the next case.
    DeleteFileA((ExtractFilePath(PolicyFileName) + "Quorv.bad").c_str());
  }
}
} // namespace
