#include "PolicyTestSupport.h"

#include "HVRegistry.h"
#include "PolicyStore.h"
#include "UserSettings.h"

#include <windows.h>

bool MakePolicyFile(std::initializer_list<const char *> names) {
  LoadPolicyFile();
  {
    TUsers users;
    for (const char *n : names) users.AddUser(n);
  }
  return UnloadPolicyFile();
}

std::string ProbeInFile() {
  LoadPolicyFile();
  std::string v;
  {
    THVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey(HiveKeyName + "\\Config", true);
    v = reg.ReadString("Probe");
  }
  UnloadPolicyFile();
  return v;
}
