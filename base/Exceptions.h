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
  // A value that cannot be read: its name, for a message in the system's own
  // words around the registry's.
  ERegistryException(const std::string &message, const std::string &valueName)
      : Exception(message), ValueName(valueName) {}
  std::string ValueName;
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

// Ends a handler quietly, without a box: raised when what the handler served
// went away under it (the main window closed while a box or dialog that the
// handler opened was still up). No std::exception, so that no handler's
// error catch takes it for a failure to report.
class EAbort {};
