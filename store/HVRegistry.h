#pragma once
// The registry class of every program: TRegistry with an integer reader that
// takes a missing value as 0.
#include "Registry.h"

class THVRegistry : public TRegistry {
public:
  // 0 for a missing value or one without data. Raises ERegistryException
  // "Failed to get data for '%s'" for data longer than 4 bytes and "Invalid
  // data type for '%s'" for a value that is no REG_DWORD.
  int ReadIntegerOrZero(const std::string &name);
};

[[noreturn]] void RaiseRegTypeError(const std::string &name);
