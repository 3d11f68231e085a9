#include "Lockdown.h"

#include "HVRegistry.h"
#include "Strings.h"

#include <windows.h>

namespace {
const char kLogonKey[] = "Network\\Logon";
const char kUserProfiles[] = "UserProfiles";
const char kUpdateKey[] = "System\\CurrentControlSet\\control\\Update";
const char kNetworkPath[] = "NetworkPath";
const char kPolicyFileOnly[] = "Quorv.pol";
} // namespace

int GetStartupMode() {
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(kLogonKey, true);
  if (reg.ReadIntegerOrZero(kUserProfiles) != 1) return 1;
  reg.CloseKey();
  reg.OpenKey(kUpdateKey, true);
  return SameText(ExtractFileName(reg.ReadString(kNetworkPath)), kPolicyFileOnly) ? 0 : 2;
}
