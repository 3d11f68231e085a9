// A user's allowed-program list: the Windows 95 RestrictRun list, one string
// value per program, named by a number.
#include "UserSettings.h"

#include "Exceptions.h"
#include "HVRegistry.h"
#include "PolicyStore.h"

#include <memory>

const char kAllowedAppsKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\RestrictRun";

namespace {
// We number the values from 0; the last number used is kLastAppNumber.
const int kLastAppNumber = 1000;
const char kListFull[] =
    "No more programs can be allowed for this user: the list already holds %d programs. Remove "
    "one first.";

std::string ListKey(const TUser &user) { return user.KeyPath() + "\\" + kAllowedAppsKey; }

void OpenList(THVRegistry &reg, const TUser &user) {
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(ListKey(user), true);
}
} // namespace

void TUser::AddAllowedApp(const std::string &name) const {
  THVRegistry reg;
  OpenList(reg, *this);
  int free = -1;
  for (int n = 0; n <= kLastAppNumber && free < 0; ++n)
    if (reg.ReadString(IntToStr(n)).empty()) free = n;
  // Every number taken: overwriting one would silently drop a program.
  if (free < 0) throw Exception(Format(kListFull, kLastAppNumber + 1));
  reg.WriteString(IntToStr(free), name);
}

bool TUser::RemoveAllowedApp(const std::string &name) const {
  const std::string wanted = UpperCaseAZ(name);
  THVRegistry reg;
  TStringList names;
  OpenList(reg, *this);
  reg.GetValueNames(names);
  for (int i = 0; i < names.Count(); ++i)
    if (UpperCaseAZ(reg.ReadString(names[i])) == wanted) return reg.DeleteValue(names[i]);
  return false;
}

TStringList &TUser::GetAllowedApps(TStringList &list) const {
  THVRegistry reg;
  TStringList names;
  OpenList(reg, *this);
  reg.GetValueNames(names);
  list.Clear();
  const std::string keyPath = ListKey(*this);
  for (int i = names.Count() - 1; i >= 0; --i) {
    std::string data = reg.ReadString(names[i]);
    if (Trim(data).empty()) continue;
    auto entry = std::make_unique<TAppEntry>();
    entry->ValueName = names[i];
    entry->KeyPath = keyPath;
    list.AddObject(data, entry.get());
    entry.release(); // now the list's
  }
  return list;
}
