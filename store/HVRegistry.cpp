#include "HVRegistry.h"

#include "Exceptions.h"
#include "Strings.h"

void RaiseRegTypeError(const std::string &name) {
  throw ERegistryException(Format("Invalid data type for '%s'", name.c_str()), name);
}

int THVRegistry::ReadIntegerOrZero(const std::string &name) {
  if (GetDataSize(name) <= 0) return 0;
  int value = 0;
  // The read comes first: data longer than 4 bytes fails there.
  TRegDataType type = ReadBinaryData(name, &value, sizeof value);
  if (type != TRegDataType::Integer) RaiseRegTypeError(name);
  return value;
}
