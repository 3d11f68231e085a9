#pragma once
// The failures the programs raise. Handlers that no one catches end in the
// application's default error box (TApplication::HandleException).
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string &message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

class ERegistryException : public Exception {
public:
  using Exception::Exception;
};

// File errors; Code is the Win32 error that caused it.
class EInOutError : public Exception {
public:
  EInOutError(const std::string &message, unsigned long code) : Exception(message), Code(code) {}
  unsigned long Code;
};

class EListError : public Exception {
public:
  using Exception::Exception;
};
