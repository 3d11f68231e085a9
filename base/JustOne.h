#pragma once
// TJustOne32: a second start of a program ends at once. The guard is a named
// mutex named after what may be worked on by one copy only (the console: its
// policy file), not after the program file, so that a renamed copy meets it
// too. The name is the full path upper-cased, as mutex names are
// case-sensitive while file names are not.
#include <windows.h>

#include <string>

class TJustOne32 {
public:
  explicit TJustOne32(const std::string &guardedFile);
  ~TJustOne32();
  TJustOne32(const TJustOne32 &) = delete;
  TJustOne32 &operator=(const TJustOne32 &) = delete;
  bool AnotherRunning() const { return another_; }
  const std::string &MutexName() const { return name_; }

  // The mutex name for a file: its full path with a-z upper-cased and every
  // "\" turned into "/" (a backslash in a mutex name would name a namespace).
  static std::string NameFor(const std::string &guardedFile);

private:
  HANDLE mutex_;
  std::string name_;
  bool another_;
};
