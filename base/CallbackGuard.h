#pragma once
// The one guard where control returns into the system: a window, dialog or
// subclass procedure must never let an exception pass.
#include "Exceptions.h"

#include <exception>

// Runs f where no exception may pass into the system (a window, dialog or
// subclass procedure): an error is shown by the application's error box (or,
// with no application, written to the debugger) and fallback is returned.
void ReportCallbackError(const std::exception *e);
template <class R, class F> R GuardCallback(R fallback, F &&f) noexcept {
  try {
    return f();
  } catch (const std::exception &e) {
    ReportCallbackError(&e);
  } catch (const EAbort &) {
    // Nothing to say: the handler's window has gone.
  } catch (...) {
    ReportCallbackError(nullptr);
  }
  return fallback;
}
