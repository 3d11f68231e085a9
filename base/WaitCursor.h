#pragma once
// The hourglass while a long piece of work runs on the GUI thread; the
// previous cursor comes back when the object goes, on every path.
#include <windows.h>

class TWaitCursor {
public:
  TWaitCursor() : old_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
  ~TWaitCursor() { SetCursor(old_ ? old_ : LoadCursorA(nullptr, IDC_ARROW)); }
  TWaitCursor(const TWaitCursor &) = delete;
  TWaitCursor &operator=(const TWaitCursor &) = delete;

private:
  HCURSOR old_;
};
