#pragma once
// TRegistry: one open key at a time under a root key, closed by the destructor.
// Paths without a leading "\" are relative to the open key, with one relative
// to the root key. Failures of writes raise ERegistryException.
#include <windows.h>

#include <string>

class TStringList;

enum class TRegDataType { Unknown, String, ExpandString, Integer, Binary };

class TRegistry {
public:
  TRegistry(); // root HKEY_CURRENT_USER, lazy writing on
  virtual ~TRegistry();
  TRegistry(const TRegistry &) = delete;
  TRegistry &operator=(const TRegistry &) = delete;

  HKEY RootKey() const { return root_; }
  void SetRootKey(HKEY root); // closes the open key
  HKEY CurrentKey() const { return current_; }
  const std::string &CurrentPath() const { return path_; }
  bool LazyWrite = true;

  // Opens (with canCreate: creates) the key; it becomes the open key. On failure
  // nothing changes and false is returned.
  bool OpenKey(const std::string &key, bool canCreate);
  // Lazy writing on: closes the handle. Off: flushes first, then closes.
  void CloseKey();
  // Creates the key without opening it; raises "Failed to create key %s".
  bool CreateKey(const std::string &key);
  // Deletes the key with all its subkeys and values.
  bool DeleteKey(const std::string &key);
  bool DeleteValue(const std::string &name);
  bool KeyExists(const std::string &key);
  bool ValueExists(const std::string &name);

  // REG_SZ of exactly value.size() bytes (no terminating NUL is added).
  void WriteString(const std::string &name, const std::string &value);
  void WriteInteger(const std::string &name, int value);
  // Empty when missing or without data; text ends at the first NUL.
  std::string ReadString(const std::string &name);
  // Every byte of a string value's data, NULs included.
  std::string ReadStringWhole(const std::string &name);
  // Size of the value's data in bytes; -1 when it cannot be queried.
  int GetDataSize(const std::string &name);
  // Reads into buf (size bytes); raises "Failed to get data for '%s'".
  TRegDataType ReadBinaryData(const std::string &name, void *buf, DWORD size);

  void GetKeyNames(TStringList &list);
  void GetValueNames(TStringList &list);

  // Hive calls; the backup and restore privileges are enabled on first use.
  // The results are Win32 error codes (ERROR_SUCCESS is 0).
  LONG LoadKey(const std::string &key, const std::string &file);
  LONG UnLoadKey(const std::string &key);
  LONG SaveKey(const std::string &key, const std::string &file);

private:
  HKEY BaseKey(bool relative) const;
  static std::string StripSlash(const std::string &key, bool &relative);

  HKEY root_ = HKEY_CURRENT_USER;
  HKEY current_ = nullptr;
  std::string path_;
};

// How many changes this process has made through TRegistry: values written
// or deleted, keys created or deleted (a key that opening creates is not
// counted). A caller compares two readings to tell whether anything changed.
unsigned long RegistryChangeCount();

// Enables SeBackupPrivilege and SeRestorePrivilege for this process; true when
// both are enabled.
bool EnableHivePrivileges();
// Deletes key (relative to parent) with everything under it; a Win32 error code.
LONG DeleteKeyTree(HKEY parent, const std::string &key);

// The tests' seam for Windows 95's RegSaveKey where Wine's differs: while on,
// SaveKey refuses a file that exists already (ERROR_ALREADY_EXISTS) and gives
// the file it writes the read-only, hidden and system attributes, as
// Windows 95 keeps its own user.dat and system.dat. Returns the setting before.
bool PretendWindows95HiveSaves(bool on);
