/*
 * Helpers that build and read back the policy file for tests. Each one holds a TPolicyFile for its
 * whole body, so the TUsers and THVRegistry work it does happens while that file is open.
 */
#include "PolicyTestSupport.h"

#include "HVRegistry.h"
#include "PolicyStore.h"
#include "UserSettings.h"

#include <windows.h>

bool MakePolicyFile(const std::vector<std::string> &names) {
  TPolicyFile file;
  {
    TUsers users;
    for (const std::string &n : names) users.AddUser(n);
  }
  return file.Commit();
}

std::vector<std::string> UsersInFile() {
  TPolicyFile file;
  TUsers users;
  std::vector<std::string> names;
  for (int i = 0; i < users.Count(); ++i) names.push_back(users.Items(i).Name);
  return names;
}

std::string ProbeInFile() {
  TPolicyFile file;
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(HiveKeyName + "\\Config", true);
  return reg.ReadString("Probe");
}
