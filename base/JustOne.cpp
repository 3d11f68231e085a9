/*
 * Derives a mutex name from a file's full path and creates that mutex. ERROR_ALREADY_EXISTS shows
 * that another process holds it.
 */
#include "JustOne.h"

#include "Strings.h"

std::string TJustOne32::NameFor(const std::string &guardedFile) {
  char full[MAX_PATH * 2] = "";
  DWORD n = GetFullPathNameA(guardedFile.c_str(), sizeof full, full, nullptr);
  // When GetFullPathNameA fails or needs a larger buffer, the path as given is used.
  std::string name = n > 0 && n < sizeof full ? std::string(full, n) : guardedFile;
  for (char &c : name)
    if (c == '\\') c = '/';
  return UpperCaseAZ(name);
}

TJustOne32::TJustOne32(const std::string &guardedFile) : name_(NameFor(guardedFile)) {
  mutex_ = CreateMutexA(nullptr, FALSE, name_.c_str());
  another_ = mutex_ && GetLastError() == ERROR_ALREADY_EXISTS;
}

TJustOne32::~TJustOne32() {
  if (mutex_) CloseHandle(mutex_);
}
