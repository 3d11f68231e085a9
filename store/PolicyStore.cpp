#include "PolicyStore.h"

#include "Exceptions.h"
#include "HVRegistry.h"
#include "LeftOvers.h"
#include "Paths.h"
#include "PolicyCheck.h"
#include "PolicyReplace.h"
#include "Strings.h"
#include "SystemErrors.h"

#include <windows.h>

#include <vector>

std::string PolicyFileName;
std::string HiveKeyName;
std::string UsersKeyName;
bool PolicyLoaded = false;
std::function<bool(const std::string &temp)> BeforePolicyReplace;

namespace {
const char kPolicyFile[] = "Quorv.pol";

// Keys of the machine directly under HKEY_LOCAL_MACHINE (Windows 95 and NT).
// Opening the policy file first deletes the key named like the program, so a
// program file named like one of these must never open it.
const char *const kMachineKeys[] = {"CONFIG",   "DESC",     "ENUM",     "HARDWARE", "NETWORK",
                                    "SAM",      "SECURITY", "SOFTWARE", "SYSTEM",   "BCD00000000",
                                    "COMPONENTS", "DRIVERS", "SCHEMA",  "ELAM"};

TPolicyOpenState state = TPolicyOpenState::Closed;
unsigned long loads = 0;
unsigned long lastError = 0;
std::string lastErrorText;
std::string damage;  // why the loaded file is damaged; empty when whole
std::string keptIn;  // where the changes of the last failed write are kept
// Copies kept by this run's saves that failed; a later save that succeeds
// holds all they hold.
std::vector<std::string> superseded;

// RegistryChangeCount() when the file last held everything: our own writes
// are counted, and keys that reading creates are none.
unsigned long savedCount = 0;

// A save that reached the file: the copies of earlier failed ones go.
bool Saved() {
  for (const std::string &copy : superseded) DeleteAnyFile(copy);
  superseded.clear();
  savedCount = RegistryChangeCount();
  return true;
}

// The system's sentence with its number, for a report that may be passed on.
std::string ErrorWithCode(unsigned long code) {
  std::string s = SystemMessage(code);
  return s.empty() ? Format("error %lu", code) : Format("%s (error %lu)", s.c_str(), code);
}

// A name beside the policy file that no other file has; the save goes there
// first, so the policy file is only ever replaced by a complete copy.
std::string TempFileBeside(const std::string &file) {
  char buf[MAX_PATH + 16] = "";
  std::string dir = ExtractFilePath(file);
  if (dir.empty()) dir = ".\\";
  if (!GetTempFileNameA(dir.c_str(), "qvp", 0, buf)) return file + ".new";
  DeleteFileA(buf); // RegSaveKey refuses an existing file on Windows
  return buf;
}

bool Fail(unsigned long code, const std::string &what) {
  lastError = code;
  lastErrorText = what + " " + ErrorWithCode(code) + ".";
  return false;
}

// Saves HKLM\<HiveKeyName> and puts the copy in place of the policy file.
bool SaveHiveTo(TRegistry &reg, const std::string &temp) {
  WriteSaveRecord();
  LONG rc = reg.SaveKey(HiveKeyName, temp);
  if (rc != ERROR_SUCCESS)
    return Fail(static_cast<unsigned long>(rc),
                Format("The changes could not be saved to \"%s\":", PolicyFileName.c_str()));
  return true;
}

bool ReplacePolicyFile(const std::string &temp) {
  if (BeforePolicyReplace && !BeforePolicyReplace(temp)) {
    keptIn = temp;
    superseded.push_back(temp);
    return Fail(ERROR_CANCELLED, Format("Stopped before the replace; the changes are kept in \"%s\":", temp.c_str()));
  }
  if (ReplaceFileWith(temp, PolicyFileName)) return Saved();
  unsigned long code = GetLastError();
  keptIn = temp;
  superseded.push_back(temp);
  return Fail(code, Format("\"%s\" could not be replaced; the changes are kept in \"%s\":",
                           PolicyFileName.c_str(), temp.c_str()));
}
} // namespace

void InitPolicyNames(const std::string &programPath, const std::string &windowsDir) {
  PolicyFileName = AddBackslash(windowsDir) + kPolicyFile;
  std::string name = ExtractFileName(programPath);
  std::string ext = ExtractFileExt(name);
  name.resize(name.size() - ext.size());
  std::string upper = UpperCaseAZ(Trim(name));
  bool reserved = upper.empty();
  for (const char *k : kMachineKeys) reserved = reserved || upper == k;
  if (reserved)
    throw Exception(Format("This program cannot run under the file name \"%s\": its name is also "
                           "the name of one of the machine's own registry keys, or is empty. "
                           "Rename the program file and start it again.",
                           ExtractFileName(programPath).c_str()));
  HiveKeyName = name;
  UsersKeyName = name + "\\Users";
  RecoverAsideFile(PolicyFileName);
}

void InitPolicyNames() {
  InitPolicyNames(ProgramPath(), WindowsDirectory());
}

bool LoadPolicyFile() {
  if (PolicyLoaded) return state != TPolicyOpenState::Unreadable;
  ++loads;
  lastError = 0;
  lastErrorText.clear();
  damage.clear();
  keptIn.clear();
  RecoverAsideFile(PolicyFileName);
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // Whatever an earlier run left at our key goes: a hive it never unloaded
  // is unloaded first (deleting inside it would empty that file), then a
  // plain key is deleted with everything under it.
  if (reg.KeyExists(HiveKeyName)) {
    reg.UnLoadKey(HiveKeyName);
    reg.DeleteKey(HiveKeyName);
  }
  if (!PathExists(PolicyFileName)) {
    state = TPolicyOpenState::NewFile;
  } else {
    LONG rc = reg.LoadKey(HiveKeyName, PolicyFileName);
    if (rc == ERROR_SUCCESS) {
      state = TPolicyOpenState::Hive;
      damage = PolicyDamage(PolicyFileName);
    } else {
      state = TPolicyOpenState::Unreadable;
      // A failed load may leave an empty key behind.
      reg.DeleteKey(HiveKeyName);
      Fail(static_cast<unsigned long>(rc),
           Format("The policy file \"%s\" could not be opened:", PolicyFileName.c_str()));
    }
  }
  PolicyLoaded = true;
  savedCount = RegistryChangeCount();
  return state != TPolicyOpenState::Unreadable;
}

namespace {
// Whether the open hive holds what its file does not. A run that only read
// writes nothing: the keys that reading creates are no change. Values that
// were not written through our registry object (another program's, in the
// hive that all of the machine's programs see) are found by saving the hive
// aside and comparing it with the file, where the hive is text.
bool HoldsChanges(TRegistry &reg) {
  if (RegistryChangeCount() != savedCount) return true;
  // A damaged file is never like a hive saved whole; what was read of it is
  // written only for a change of ours.
  if (SystemWritesLoadedHives() || !damage.empty()) return false;
  std::string probe = ScratchFileInTempFolder();
  if (probe.empty()) return true;
  bool same = reg.SaveKey(HiveKeyName, probe) == ERROR_SUCCESS && SameHiveAsFile(probe, PolicyFileName);
  DeleteAnyFile(probe);
  return !same;
}

// Where the changes go when nothing can be written beside the policy file:
// a copy in the temporary folder, which the next start offers as it offers
// one beside the file.
bool KeepInTempFolder(TRegistry &reg) {
  std::string temp = KeptCopyInTempFolder();
  if (temp.empty() || reg.SaveKey(HiveKeyName, temp) != ERROR_SUCCESS) {
    if (!temp.empty()) DeleteAnyFile(temp);
    return false;
  }
  keptIn = temp;
  superseded.push_back(temp);
  lastErrorText += Format(" The changes are kept in \"%s\".", temp.c_str());
  return true;
}

// Puts every change of this run into the file.
bool SaveAndClose(TRegistry &reg) {
  switch (state) {
  case TPolicyOpenState::Hive: {
    if (!HoldsChanges(reg)) {
      reg.UnLoadKey(HiveKeyName);
      return true;
    }
    // The platform may not write a loaded hive back to its file, so the
    // hive is saved beside it and the copy replaces the file.
    std::string temp = TempFileBeside(PolicyFileName);
    bool saved = SaveHiveTo(reg, temp);
    if (!saved) KeepInTempFolder(reg);
    reg.UnLoadKey(HiveKeyName);
    return saved && ReplacePolicyFile(temp);
  }
  case TPolicyOpenState::NewFile: {
    // A run that wrote nothing has nothing to save.
    if (!reg.KeyExists(HiveKeyName)) return true;
    std::string temp = TempFileBeside(PolicyFileName);
    bool ok = SaveHiveTo(reg, temp) && ReplacePolicyFile(temp);
    // The key is the only copy of this run's settings until the file holds them.
    if (ok) reg.DeleteKey(HiveKeyName);
    return ok;
  }
  case TPolicyOpenState::Unreadable:
    // Nothing of this run goes into a file we could not read.
    reg.DeleteKey(HiveKeyName);
    return true;
  case TPolicyOpenState::Closed:
    break;
  }
  return true;
}

// A reader changed nothing worth keeping: the file stays as it is now.
void CloseWithoutSaving(TRegistry &reg) {
  if (state == TPolicyOpenState::Hive) reg.UnLoadKey(HiveKeyName);
  if (reg.KeyExists(HiveKeyName)) reg.DeleteKey(HiveKeyName);
}
} // namespace

bool UnloadPolicyFile(TPolicyClose how) {
  if (!PolicyLoaded) return true;
  bool ok = true;
  lastError = 0;
  lastErrorText.clear();
  keptIn.clear();
  try {
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg.OpenKey(HiveKeyName, false)) {
      reg.LazyWrite = false;
      reg.CloseKey(); // flushes, and closes the handle: an open handle blocks the unload
    }
    if (how == TPolicyClose::ReadOnly)
      CloseWithoutSaving(reg);
    else
      ok = SaveAndClose(reg);
  } catch (...) {
    PolicyLoaded = false;
    state = TPolicyOpenState::Closed;
    throw;
  }
  PolicyLoaded = false;
  state = TPolicyOpenState::Closed;
  return ok;
}

bool SystemWritesLoadedHives() {
  // Wine keeps a loaded hive in memory only (its registry server writes
  // nothing back to the file); Windows writes it at every flush.
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return !(ntdll && GetProcAddress(ntdll, "wine_get_version"));
}

bool SavePolicyFile() {
  if (!PolicyLoaded) return true;
  lastError = 0;
  lastErrorText.clear();
  keptIn.clear();
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  switch (state) {
  case TPolicyOpenState::Hive: {
    if (!HoldsChanges(reg)) return true;
    if (SystemWritesLoadedHives()) {
      WriteSaveRecord();
      if (reg.OpenKey(HiveKeyName, false)) {
        reg.LazyWrite = false;
        reg.CloseKey(); // flushes; the handle must not stay open
      }
      return Saved();
    }
    // The copy is written whole beside the file and then put in its place:
    // a kill at any moment leaves the old file or the new one, never half of one.
    std::string temp = TempFileBeside(PolicyFileName);
    return SaveHiveTo(reg, temp) && ReplacePolicyFile(temp);
  }
  case TPolicyOpenState::NewFile: {
    if (!reg.KeyExists(HiveKeyName)) return true;
    std::string temp = TempFileBeside(PolicyFileName);
    return SaveHiveTo(reg, temp) && ReplacePolicyFile(temp);
  }
  case TPolicyOpenState::Unreadable:
  case TPolicyOpenState::Closed:
    break;
  }
  return true;
}

std::string SystemErrorText(unsigned long code) { return ErrorWithCode(code); }

bool ReplacePolicyFileWith(const std::string &copy) {
  lastError = 0;
  lastErrorText.clear();
  return ReplacePolicyFile(copy);
}

TPolicyOpenState PolicyOpenState() { return state; }
unsigned long PolicyLoadCount() { return loads; }
unsigned long PolicyError() { return lastError; }
std::string PolicyErrorText() { return lastErrorText; }
std::string PolicyChangesKeptIn() { return keptIn; }
std::string PolicyFileDamage() { return damage; }

TPolicyFile::TPolicyFile() : readable_(LoadPolicyFile()), open_(true) {}

TPolicyFile::~TPolicyFile() {
  if (!open_) return;
  try {
    CloseReadOnly();
  } catch (...) {
    // Nothing may leave a destructor, which may run while another error
    // unwinds. A read-only close that failed lost nothing: the file is as it
    // was, and the next open clears whatever key is left.
  }
}

bool TPolicyFile::Save() { return open_ ? SavePolicyFile() : true; }

bool TPolicyFile::Commit() {
  if (!open_) return true;
  open_ = false;
  return UnloadPolicyFile(TPolicyClose::KeepChanges);
}

void TPolicyFile::CloseReadOnly() {
  if (!open_) return;
  open_ = false;
  UnloadPolicyFile(TPolicyClose::ReadOnly);
}
