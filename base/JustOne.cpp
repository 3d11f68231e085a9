#include "JustOne.h"

#include "Strings.h"

TJustOne32::TJustOne32(const std::string &programPath) {
  // Every byte but a-z is kept; "\" cannot occur in a file name.
  name_ = UpperCaseAZ(ExtractFileName(programPath));
  mutex_ = CreateMutexA(nullptr, FALSE, name_.c_str());
  another_ = mutex_ && GetLastError() == ERROR_ALREADY_EXISTS;
}

TJustOne32::~TJustOne32() {
  if (mutex_) CloseHandle(mutex_);
}
