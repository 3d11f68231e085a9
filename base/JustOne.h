#pragma once
// TJustOne32: a second start of a program ends at once. The guard is a named
// mutex named after the program file; the name is upper-cased because mutex
// names are case-sensitive while file names are not, and a second copy started
// as quorv.exe must meet the first started as Quorv.exe.
#include <windows.h>

#include <string>

class TJustOne32 {
public:
  explicit TJustOne32(const std::string &programPath);
  ~TJustOne32();
  TJustOne32(const TJustOne32 &) = delete;
  TJustOne32 &operator=(const TJustOne32 &) = delete;
  bool AnotherRunning() const { return another_; }
  const std::string &MutexName() const { return name_; }

private:
  HANDLE mutex_;
  std::string name_;
  bool another_;
};
