#include "Subclass.h"

#include "LaterCalls.h"

#include <vector>

namespace {
using TSetSubclass = BOOL(WINAPI *)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
using TRemoveSubclass = BOOL(WINAPI *)(HWND, SUBCLASSPROC, UINT_PTR);
using TDefSubclass = LRESULT(WINAPI *)(HWND, UINT, WPARAM, LPARAM);

const char kChainProp[] = "QuorvaneSubclassChain";

struct TLink {
  SUBCLASSPROC proc;
  UINT_PTR id;
  DWORD_PTR data;
  bool removed;
};

struct TChain {
  WNDPROC original = nullptr;
  std::vector<TLink> links; // oldest first: a message starts at the back
  // Per message under way (innermost last): the link it has reached.
  std::vector<size_t> reached;
};

TChain *ChainOf(HWND hwnd) { return static_cast<TChain *>(GetPropA(hwnd, kChainProp)); }

// The comctl32 family, when all three calls are there.
struct TComctl {
  TSetSubclass set = nullptr;
  TRemoveSubclass remove = nullptr;
  TDefSubclass def = nullptr;
  bool Complete() const { return set && remove && def; }
};

TComctl Comctl() {
  TComctl c;
  c.set = LaterCallAs<TSetSubclass>("comctl32.dll", "SetWindowSubclass");
  c.remove = LaterCallAs<TRemoveSubclass>("comctl32.dll", "RemoveWindowSubclass");
  c.def = LaterCallAs<TDefSubclass>("comctl32.dll", "DefSubclassProc");
  return c;
}

// A window subclassed by comctl32 keeps using it, even after a test has
// made LaterCall pretend that it is missing.
TComctl RealComctl() {
  static TComctl c = [] {
    TComctl r;
    if (HMODULE m = LoadLibraryA("comctl32.dll")) {
      r.set = reinterpret_cast<TSetSubclass>(reinterpret_cast<void *>(GetProcAddress(m, "SetWindowSubclass")));
      r.remove = reinterpret_cast<TRemoveSubclass>(
          reinterpret_cast<void *>(GetProcAddress(m, "RemoveWindowSubclass")));
      r.def = reinterpret_cast<TDefSubclass>(reinterpret_cast<void *>(GetProcAddress(m, "DefSubclassProc")));
    }
    return r;
  }();
  return c;
}

LRESULT CALLBACK ChainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Drops removed links once no message is under way; unhooks the chain when
// it is empty or the window is gone.
void Tidy(HWND hwnd, TChain *chain, bool windowGone) {
  if (!chain->reached.empty()) return;
  std::vector<TLink> kept;
  for (const TLink &l : chain->links)
    if (!l.removed) kept.push_back(l);
  chain->links.swap(kept);
  if (!chain->links.empty() && !windowGone) return;
  // Someone else may have subclassed on top of us: then our procedure stays
  // in their chain and passes everything on.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) != ChainProc && !windowGone)
    return;
  if (!windowGone) SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(chain->original));
  RemovePropA(hwnd, kChainProp);
  delete chain;
}

// The message to the next live link below the one the innermost message has
// reached, or to the window's own procedure.
LRESULT PassOn(HWND hwnd, TChain *chain, UINT msg, WPARAM wParam, LPARAM lParam) {
  size_t frame = chain->reached.size() - 1;
  size_t at = chain->reached[frame];
  for (size_t i = at; i > 0; --i) {
    const TLink link = chain->links[i - 1];
    if (link.removed) continue;
    chain->reached[frame] = i - 1;
    LRESULT r = link.proc(hwnd, msg, wParam, lParam, link.id, link.data);
    chain->reached[frame] = at;
    return r;
  }
  return CallWindowProcA(chain->original, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ChainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TChain *chain = ChainOf(hwnd);
  if (!chain) return DefWindowProcA(hwnd, msg, wParam, lParam);
  chain->reached.push_back(chain->links.size());
  LRESULT r = PassOn(hwnd, chain, msg, wParam, lParam);
  chain->reached.pop_back();
  Tidy(hwnd, chain, msg == WM_NCDESTROY);
  return r;
}

bool ChainAdd(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) {
  TChain *chain = ChainOf(hwnd);
  if (!chain) {
    chain = new TChain;
    if (!SetPropA(hwnd, kChainProp, chain)) {
      delete chain;
      return false;
    }
    chain->original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChainProc)));
    if (!chain->original) {
      RemovePropA(hwnd, kChainProp);
      delete chain;
      return false;
    }
  }
  // As with SetWindowSubclass, the same procedure and id only get new data.
  for (TLink &l : chain->links)
    if (!l.removed && l.proc == proc && l.id == id) {
      l.data = data;
      return true;
    }
  chain->links.push_back(TLink{proc, id, data, false});
  return true;
}

bool ChainRemove(HWND hwnd, TChain *chain, SUBCLASSPROC proc, UINT_PTR id) {
  for (TLink &l : chain->links)
    if (!l.removed && l.proc == proc && l.id == id) {
      l.removed = true;
      Tidy(hwnd, chain, false);
      return true;
    }
  return false;
}
} // namespace

bool SubclassWindow(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) {
  if (!hwnd || !IsWindow(hwnd)) return false;
  if (!ChainOf(hwnd)) {
    TComctl c = Comctl();
    if (c.Complete()) return c.set(hwnd, proc, id, data) != FALSE;
  }
  return ChainAdd(hwnd, proc, id, data);
}

bool UnsubclassWindow(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id) {
  if (!hwnd) return false;
  if (TChain *chain = ChainOf(hwnd)) return ChainRemove(hwnd, chain, proc, id);
  TComctl c = RealComctl();
  return c.remove && c.remove(hwnd, proc, id) != FALSE;
}

LRESULT DefSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TChain *chain = ChainOf(hwnd);
  if (chain && !chain->reached.empty()) return PassOn(hwnd, chain, msg, wParam, lParam);
  TComctl c = RealComctl();
  if (c.def) return c.def(hwnd, msg, wParam, lParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
