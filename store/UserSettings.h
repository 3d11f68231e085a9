#pragma once
// The console's users: subkeys of the policy file's Users key, each with a
// Windows profile folder and a profile-list entry in the machine's registry.
#include "ListCollection.h"

#include <string>

class TUser {
public:
  explicit TUser(const std::string &name) : Name(name) {}
  const std::string Name; // exactly the name of the user's key under Users
  // The user's key relative to HKEY_LOCAL_MACHINE.
  std::string KeyPath() const;
};

class TUsers : public TListCollection<TUser> {
public:
  TUsers(); // loads the list; the policy file must be open
  // Replaces the content with the users under UsersKeyName, in the registry's order.
  void Load();
  // The first user whose name equals name, folding only a-z; nullptr if none.
  TUser *FindUser(const std::string &name) const;
  // Creates the user's key, profile folder with user.dat and profile-list
  // entry, and appends the user. Raises Exception for a known or unusable name.
  TUser &AddUser(const std::string &name);
  // Deletes the user's key and profile-list entry (the profile folder stays),
  // then reloads. name is a copy: the reload frees the TUser it may come from.
  void RemoveUser(std::string name);
};

// The machine's profile list, relative to HKEY_LOCAL_MACHINE.
extern const char kProfileListKey[];

// Why name cannot be a user name (it becomes a registry key and a folder), or
// empty when it can.
std::string CheckUserName(const std::string &name);
