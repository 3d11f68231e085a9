/*
 * Switches a machine's lockdown on and off through values under HKEY_LOCAL_MACHINE. These are the
 * UserProfiles flag and username under Network\Logon, and the Update key's NetworkPath, UpdateMode
 * and Verbose, which point the system at the policy file. A QVTray value is also written both in
 * the machine's Run key and in the Run key under the loaded policy hive's Computers\.default. Each
 * function uses its own THVRegistry for one call. GetStartupMode and OtherPolicyFileNamed read
 * these values back and turn a failed registry read into ELockdownValue.
 */
#include "Lockdown.h"

#include "Exceptions.h"
#include "HVRegistry.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "Strings.h"

#include <windows.h>

namespace {
const char kLogonKey[] = "Network\\Logon";
const char kUserProfiles[] = "UserProfiles";
const char kUpdateKey[] = "System\\CurrentControlSet\\control\\Update";
const char kNetworkPath[] = "NetworkPath";
const char kPolicyFileOnly[] = "Quorv.pol";
const char kUpdateMode[] = "UpdateMode";
const char kVerbose[] = "Verbose";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kPolicyRunKey[] = "\\Computers\\.default\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kTrayValue[] = "QVTray";
const char kTrayProgram[] = "QVTray.exe";
const char kLogonName[] = "username";

std::string ThisTrayAgentCommand() { return TrayAgentCommand(ProgramFolderOf(ProgramPath())); }
} // namespace

std::string ProgramFolderOf(const std::string &programPath) {
  std::string folder = ExtractFilePath(programPath);
  // C:\ keeps its backslash; any other folder loses it (AddBackslash puts it back).
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return folder;
}

// For example, C:\Prog gives "C:\Prog\QVTray.exe", quotes included, so a folder with spaces stays
// one path in a Run value.
std::string TrayAgentCommand(const std::string &programFolder) {
  return "\"" + AddBackslash(programFolder) + kTrayProgram + "\"";
}

void TurnOn() {
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(std::string("\\") + kLogonKey, true);
  reg.WriteInteger(kUserProfiles, 1);
  reg.CloseKey();
  reg.OpenKey(kUpdateKey, true);
  reg.WriteString(kNetworkPath, PolicyFileName);
  reg.WriteInteger(kUpdateMode, 2);
  reg.WriteInteger(kVerbose, 1);
  reg.CloseKey();
  WritePolicyTrayAgent();
  reg.OpenKey(kRunKey, true);
  reg.WriteString(kTrayValue, ThisTrayAgentCommand());
  reg.CloseKey();
}

void WritePolicyTrayAgent() {
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(HiveKeyName + kPolicyRunKey, true);
  reg.WriteString(kTrayValue, ThisTrayAgentCommand());
}

void SetNextLogonName(const std::string &name) {
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(std::string("\\") + kLogonKey, true);
  reg.WriteString(kLogonName, name);
}

void TurnOff() {
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(std::string("\\") + kLogonKey, true);
  reg.WriteInteger(kUserProfiles, 0);
  reg.CloseKey();
  reg.OpenKey(kUpdateKey, true);
  reg.DeleteValue(kNetworkPath);
  // UpdateMode is written as 0 rather than removed, unlike NetworkPath and Verbose.
  reg.WriteInteger(kUpdateMode, 0);
  reg.DeleteValue(kVerbose);
  reg.CloseKey();
  reg.OpenKey(kRunKey, true);
  reg.DeleteValue(kTrayValue);
  reg.OpenKey(std::string("\\") + kLogonKey, true);
  reg.DeleteValue(kLogonName);
}

void RemoveTrayAgentRun() {
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // The key is opened without creating it, so a machine with no Run key is given none.
  if (reg.OpenKey(kRunKey, false)) reg.DeleteValue(kTrayValue);
}

namespace {
// A read of a lockdown value; a value that cannot be read is named with its key.
template <class Read> auto ReadLockdownValue(const char *key, const char *name, Read read) {
  try {
    // For example, a UserProfiles stored as text fails inside ReadIntegerOrZero and becomes an
    // ELockdownValue that names UserProfiles and HKEY_LOCAL_MACHINE\Network\Logon, with the
    // registry's message in brackets.
    return read();
  } catch (const ERegistryException &e) {
    throw ELockdownValue(Format("The lockdown setting \"%s\" in HKEY_LOCAL_MACHINE\\%s cannot be "
                                "read (%s).",
                                name, key, e.what()));
  }
}

std::string NamedPolicyFile() {
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(kUpdateKey, true);
  return ReadLockdownValue(kUpdateKey, kNetworkPath, [&] { return reg.ReadString(kNetworkPath); });
}
} // namespace

int GetStartupMode() {
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(std::string("\\") + kLogonKey, true);
  int profiles =
      ReadLockdownValue(kLogonKey, kUserProfiles, [&] { return reg.ReadIntegerOrZero(kUserProfiles); });
  // A missing UserProfiles reads as 0 and so gives mode 1; only the value 1 goes on to the policy
  // file test.
  if (profiles != 1) return 1;
  reg.CloseKey();
  // A NetworkPath whose file name matches Quorv.pol by SameText gives 0; any other name, including
  // an empty NetworkPath, gives 2.
  return SameText(ExtractFileName(NamedPolicyFile()), kPolicyFileOnly) ? 0 : 2;
}

bool OtherPolicyFileNamed() {
  if (GetStartupMode() != 2) return false;
  // Mode 2 with an empty or blank NetworkPath counts as no other file named.
  return !Trim(NamedPolicyFile()).empty();
}
