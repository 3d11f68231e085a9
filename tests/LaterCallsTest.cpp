// The calls that Windows 95 lacks: each newer call and its Windows 95 path
// do the same job, on the same cases (the Windows 95 path runs here through
// the seam that pretends the newer call is missing). And the calls whose
// DLLs load on a first call: how each fails where its DLL is missing.
#include "DeferredCalls.h"
#include "LaterCalls.h"
#include "TestSupport.h"
#include "WideShims.h"

#include <cderr.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
// Each test runs twice: with the parameter false it uses the newer call, and with true it uses the
// Windows 95 path, by hiding the newer call.
class BothPaths : public ::testing::TestWithParam<bool> {
protected:
  // The Windows 95 path: the newer calls named are missing.
  std::unique_ptr<TPretendMissing> Without(std::vector<const char *> names) {
    // On the newer-call run this returns nullptr, so nothing is hidden. The seam lasts only as
    // long as the returned pointer, so every test keeps it in a local until its end.
    return GetParam() ? std::make_unique<TPretendMissing>(std::move(names)) : nullptr;
  }
};

// Names the two runs in the test output, for example Paths/BothPaths.X/Windows95Path rather than a
// bare 1.
std::string PathName(const ::testing::TestParamInfo<bool> &info) {
  return info.param ? "Windows95Path" : "NewerCall";
}

// Destroys the window at scope end. IsWindow lets a null handle, or a window already gone, pass
// through. The child windows made beneath it are not wrapped, because DestroyWindow takes a
// window's children and owned windows with it.
struct TWindow {
  explicit TWindow(HWND h) : handle(h) {}
  ~TWindow() {
    if (IsWindow(handle)) DestroyWindow(handle);
  }
  HWND handle;
};

TEST_P(BothPaths, RootWindowIsTheTopLevelWindowAControlLiesIn) {
  auto seam = Without({"GetAncestor"});
  TWindow top(CreateWindowExA(0, "STATIC", "top", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr,
                              nullptr, nullptr, nullptr));
  ASSERT_TRUE(top.handle);
  HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 50, 50, top.handle, nullptr, nullptr, nullptr);
  HWND grandchild = CreateWindowExA(0, "BUTTON", "", WS_CHILD, 0, 0, 20, 20, child, nullptr, nullptr, nullptr);
  // An owned popup is a top-level window of its own, not a part of its owner.
  TWindow popup(CreateWindowExA(0, "STATIC", "popup", WS_POPUP, 0, 0, 80, 80, top.handle, nullptr,
                                nullptr, nullptr));
  HWND popupChild =
      CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 20, 20, popup.handle, nullptr, nullptr, nullptr);
  ASSERT_TRUE(child && grandchild && popup.handle && popupChild);
  struct {
    HWND control, root;
  } cases[] = {{top.handle, top.handle}, {child, top.handle},         {grandchild, top.handle},
               {popup.handle, popup.handle}, {popupChild, popup.handle}, {nullptr, nullptr}};
  // The cases cover a window that is its own root, children one and two levels deep, the owned
  // popup and its child, and a null handle, which must give null.
  for (auto &c : cases) EXPECT_EQ(c.root, RootWindow(c.control)) << c.control;
}

TEST_P(BothPaths, LongPathNameGivesEveryPartAsTheFolderListsIt) {
  std::string base = TestFolder() + "Long Folder Name";
  std::string file = base + "\\Inner Folder\\A File Name.text";
  RemoveTree(base);
  ASSERT_TRUE(CreateDirectoryA(base.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((base + "\\Inner Folder").c_str(), nullptr));
  WriteFileBytes(file, "x");
  char shortBuf[MAX_PATH] = "";
  // GetShortPathNameA gives the 8.3 form of the path. The next assertion stops the test where no
  // short name differs, since the short-name cases would then prove nothing.
  ASSERT_NE(0u, GetShortPathNameA(file.c_str(), shortBuf, MAX_PATH));
  std::string shortName = shortBuf;
  ASSERT_NE(file, shortName);
  // The first three characters, such as "C:\", are the drive root, which must come back unchanged.
  std::string root = file.substr(0, 3);

  auto seam = Without({"GetLongPathNameA"});
  struct {
    std::string path, expected;
  } cases[] = {
      {file, file},
      {shortName, file},
      {base + "\\Inner Folder\\", base + "\\Inner Folder\\"},
      {shortName.substr(0, shortName.rfind('\\')), base + "\\Inner Folder"},
      {root, root},
      {base + "\\Inner Folder\\Missing.text", ""},
      {base + "\\*.text", ""},
      {"", ""},
  };
  for (auto &c : cases) EXPECT_EQ(c.expected, LongPathName(c.path)) << c.path;
  RemoveTree(base);
}

// A 32-bit picture whose pixels the test reads directly.
struct TDib {
  // A negative height makes the DIB top-down, so row y starts at bits[y * width], with the top row
  // first.
  TDib(int w, int h) : width(w), height(h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~TDib() {
    // The old object is selected back first, because a bitmap still selected into a DC cannot be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const {
    // GDI may batch drawing into a DIB section, so the batch is flushed before the bits are read
    // or written directly.
    GdiFlush();
    DWORD p = bits[y * width + x];
    // A 32-bit pixel holds red in bits 16-23 and blue in the low byte, the reverse of a COLORREF.
    // This swaps them: 0x00FF0080 becomes RGB(255, 0, 128).
    return RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
  }
  void Set(int x, int y, COLORREF c) {
    GdiFlush();
    bits[y * width + x] = GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
  }
  int width, height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  DWORD *bits = nullptr;
};

TEST_P(BothPaths, DrawTransparentLeavesTheTransparentColoursPixelsAlone) {
  auto seam = Without({"TransparentBlt"});
  const COLORREF clear = RGB(255, 0, 255);
  // The drive pictures' kind of colours, the transparent one among them, and
  // colours one step away from it, which must show.
  const COLORREF colours[] = {clear, RGB(0, 0, 0), RGB(255, 255, 255), RGB(254, 0, 255),
                              RGB(255, 1, 255), RGB(128, 128, 0), clear, RGB(0, 0, 128)};
  // The pixel at (x, y) takes colours[(x + 3y) % 8]. For example (0,0) and (6,0) are the clear
  // colour, and (1,2) is index 7, dark blue. Each dest pixel gets a gradient of its own, so a
  // pixel drawn in the wrong place shows.
  TDib src(7, 5), dest(16, 12);
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x) src.Set(x, y, colours[(x + 3 * y) % 8]);
  for (int y = 0; y < dest.height; ++y)
    for (int x = 0; x < dest.width; ++x) dest.Set(x, y, RGB(10 * x, 20 * y, 77));
  // Draws the 7 x 5 source at (4,3), covering dest columns 4-10 and rows 3-7.
  DrawTransparent(dest.dc, 4, 3, src.width, src.height, src.dc, clear);
  for (int y = 0; y < dest.height; ++y)
    for (int x = 0; x < dest.width; ++x) {
      bool inside = x >= 4 && x < 4 + src.width && y >= 3 && y < 3 + src.height;
      COLORREF expected = RGB(10 * x, 20 * y, 77);
      // Inside the covered area a pixel becomes the source's colour unless that colour is exactly
      // the clear one. Everywhere else it keeps its gradient value.
      if (inside && src.At(x - 4, y - 3) != clear) expected = src.At(x - 4, y - 3);
      EXPECT_EQ(expected, dest.At(x, y)) << x << "," << y;
    }
}

TEST_P(BothPaths, TheCommonControlsCanBeMadeAfterEitherStart) {
  auto seam = Without({"InitCommonControlsEx"});
  InitControls(ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES);
  for (const char *cls : {WC_LISTVIEWA, WC_TABCONTROLA, WC_TREEVIEWA, TOOLTIPS_CLASSA, PROGRESS_CLASSA}) {
    // Cleared so that the error printed belongs to this creation alone.
    SetLastError(0);
    TWindow w(CreateWindowExA(0, cls, "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr));
    DWORD error = GetLastError();
    // The class is there when the creation fails for another reason: the
    // message tells the two apart.
    WNDCLASSA wc{};
    EXPECT_TRUE(w.handle) << cls << ": error " << error << ", class registered: "
                          << (GetClassInfoA(nullptr, cls, &wc) != FALSE);
  }
}

TEST_P(BothPaths, APrivilegeIsEnabledOnlyWhereTheTokenCallsAreThere) {
  auto seam = Without({"OpenProcessToken", "LookupPrivilegeValueA", "AdjustTokenPrivileges"});
  // Expected true only on the newer-call run. With the token calls hidden it must be false, and a
  // name no system knows fails either way.
  EXPECT_EQ(!GetParam(), EnableProcessPrivilege(SE_RESTORE_NAME));
  EXPECT_FALSE(EnableProcessPrivilege("NoSuchPrivilegeName"));
}

// ::testing::Bool() gives false and then true: the newer call, then the Windows 95 path.
INSTANTIATE_TEST_SUITE_P(Paths, BothPaths, ::testing::Bool(), PathName);

// LaterCall must agree with GetProcAddress, and give null for a missing function or library. The
// seam hides only the names it holds, as GetVersion shows, and only while it lives.
TEST(LaterCall, FindsWhatIsThereAndNotWhatIsMissingOrPretendedMissing) {
  EXPECT_EQ(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount"),
            LaterCall("kernel32.dll", "GetTickCount"));
  EXPECT_EQ(nullptr, LaterCall("kernel32.dll", "NoSuchFunctionAtAll"));
  EXPECT_EQ(nullptr, LaterCall("nosuchlibrary.dll", "GetTickCount"));
  {
    TPretendMissing seam({"GetTickCount"});
    EXPECT_EQ(nullptr, LaterCall("kernel32.dll", "GetTickCount"));
    EXPECT_NE(nullptr, LaterCall("kernel32.dll", "GetVersion"));
  }
  EXPECT_NE(nullptr, LaterCall("kernel32.dll", "GetTickCount"));
}

namespace {
// A folder dialog that a broken seam lets through goes away by itself.
int CALLBACK CancelAtOnce(HWND dialog, UINT msg, LPARAM, LPARAM) {
  // Posting IDCANCEL once the dialog is up closes it at once, if the call reached the real shell.
  if (msg == BFFM_INITIALIZED) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  return 0;
}

// What a caller was handed before the call; a failed call must not leave it.
template <typename T> T *Stale() { return reinterpret_cast<T *>(static_cast<INT_PTR>(0x10)); }
} // namespace

// Each case is the first call of its process, made while the DLLs are
// pretended missing: what the first call found must serve the calls after.
TEST(DeferredCalls, EachFailsAsTheRealCallReportsAFailureWhileItsDllIsMissingAndWorksAfter) {
  // The COM-style calls report failure as this HRESULT. The other calls use ERROR_MOD_NOT_FOUND
  // itself, SE_ERR_DLLNOTFOUND, or their usual false or zero result.
  const HRESULT modNotFound = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  const struct {
    const char *call;
    std::function<bool()> failed; // as the real call reports a failure, out values cleared
  } kCases[] = {
      {"SHBrowseForFolderA",
       [] {
         BROWSEINFOA bi{};
         bi.lpfn = CancelAtOnce;
         return Deferred::SHBrowseForFolderA(&bi) == nullptr;
       }},
      {"SHFileOperationA",
       [] {
         SHFILEOPSTRUCTA op{};
         op.wFunc = FO_DELETE;
         // pFrom is a list ended by two NULs: the explicit \0 and the literal's own terminator.
         op.pFrom = "C:\\qv-no-such-folder\0";
         op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
         return Deferred::SHFileOperationA(&op) == ERROR_MOD_NOT_FOUND;
       }},
      {"SHGetFileInfoA",
       [] {
         SHFILEINFOA info{};
         return Deferred::SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_DISPLAYNAME) == 0;
       }},
      {"SHGetMalloc",
       [&] {
         IMalloc *malloc = Stale<IMalloc>();
         return Deferred::SHGetMalloc(&malloc) == modNotFound && !malloc;
       }},
      {"SHGetPathFromIDListA",
       [] {
         // A zeroed ITEMIDLIST is an empty list, that is the desktop. The "stale" text must be
         // cleared by the failing call.
         ITEMIDLIST desktop{};
         char path[MAX_PATH] = "stale";
         return !Deferred::SHGetPathFromIDListA(&desktop, path) && !path[0];
       }},
      {"SHGetSpecialFolderLocation",
       [&] {
         LPITEMIDLIST list = Stale<ITEMIDLIST>();
         return Deferred::SHGetSpecialFolderLocation(nullptr, CSIDL_WINDOWS, &list) == modNotFound &&
                !list;
       }},
      {"Shell_NotifyIconA",
       [] {
         NOTIFYICONDATAA data{};
         data.cbSize = NOTIFYICONDATAA_V1_SIZE;
         return !Deferred::Shell_NotifyIconA(NIM_DELETE, &data);
       }},
      {"ShellExecuteA",
       [] {
         HINSTANCE rc = Deferred::ShellExecuteA(nullptr, nullptr, "C:\\qv-no-such-program.exe", nullptr,
                                                nullptr, SW_SHOW);
         return reinterpret_cast<INT_PTR>(rc) == SE_ERR_DLLNOTFOUND;
       }},
      {"CoInitialize",
       [&] {
         HRESULT hr = Deferred::CoInitialize(nullptr);
         // If the call reached COM after all, it is balanced, so later tests do not inherit an
         // initialised thread.
         if (SUCCEEDED(hr)) CoUninitialize();
         return hr == modNotFound;
       }},
      {"CoUninitialize",
       [] {
         Deferred::CoUninitialize();
         // CoUninitialize returns nothing, so only the last error checked below can show the
         // failure.
         return true;
       }},
      {"CoCreateInstance",
       [&] {
         void *link = Stale<void>();
         HRESULT hr = Deferred::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                                 IID_IShellLinkA, &link);
         return hr == modNotFound && !link;
       }},
      {"GetOpenFileNameA",
       [] {
         OPENFILENAMEA ofn{}; // no size: the real call refuses it too, showing nothing
         return !Deferred::GetOpenFileNameA(&ofn);
       }},
      {"WNetGetConnectionA",
       [] {
         char remote[MAX_PATH] = "";
         DWORD length = sizeof remote;
         return Deferred::WNetGetConnectionA("Q:", remote, &length) == ERROR_MOD_NOT_FOUND;
       }},
  };
  Deferred::PretendDllsMissing(true);
  for (const auto &c : kCases) {
    // Cleared before each call, so the check that follows proves that the deferred call itself set
    // ERROR_MOD_NOT_FOUND.
    SetLastError(ERROR_SUCCESS);
    EXPECT_TRUE(c.failed()) << c.call;
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError()) << c.call;
  }
  // From here the DLLs are available. The same calls must now reach them, which shows that the
  // failures above were not kept.
  Deferred::PretendDllsMissing(false);

  SHFILEINFOA info{};
  EXPECT_NE(0u, Deferred::SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_DISPLAYNAME));
  EXPECT_STRNE("", info.szDisplayName);

  LPITEMIDLIST windows = nullptr;
  ASSERT_EQ(S_OK, Deferred::SHGetSpecialFolderLocation(nullptr, CSIDL_WINDOWS, &windows));
  char path[MAX_PATH] = "", expected[MAX_PATH] = "";
  EXPECT_TRUE(Deferred::SHGetPathFromIDListA(windows, path));
  GetWindowsDirectoryA(expected, sizeof expected);
  EXPECT_EQ(0, lstrcmpiA(expected, path)) << path;
  IMalloc *malloc = nullptr;
  ASSERT_EQ(S_OK, Deferred::SHGetMalloc(&malloc));
  // The list came from the shell, so it is freed with the shell's allocator from SHGetMalloc.
  malloc->Free(windows);
  malloc->Release();

  // COM must be initialised on the thread before CoCreateInstance. The CoUninitialize below
  // balances it.
  ASSERT_TRUE(SUCCEEDED(Deferred::CoInitialize(nullptr)));
  IShellLinkA *link = nullptr;
  EXPECT_EQ(S_OK, Deferred::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IShellLinkA, reinterpret_cast<void **>(&link)));
  if (link) link->Release();
  Deferred::CoUninitialize();

  OPENFILENAMEA ofn{};
  // A zeroed OPENFILENAMEA has lStructSize 0. CDERR_STRUCTSIZE proves that the real dialog call
  // was reached without any dialog showing.
  EXPECT_FALSE(Deferred::GetOpenFileNameA(&ofn));
  EXPECT_EQ(static_cast<DWORD>(CDERR_STRUCTSIZE), CommDlgExtendedError());

  char remote[MAX_PATH] = "";
  DWORD length = sizeof remote;
  // C: is a local drive, so the real call answers ERROR_NOT_CONNECTED rather than a load failure.
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_CONNECTED), Deferred::WNetGetConnectionA("C:", remote, &length));
}

TEST(WideShims, TheRuntimesWideCallsWorkThroughTheAnsiOnes) {
  // The runtime's locks: unnamed semaphores that count.
  HANDLE sem = AnsiCreateSemaphoreW(nullptr, 0, 2, nullptr);
  ASSERT_TRUE(sem);
  // The semaphore starts at count 0 with a maximum of 2. The first wait times out, and after one
  // release a wait succeeds.
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(sem, 0));
  EXPECT_TRUE(ReleaseSemaphore(sem, 1, nullptr));
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(sem, 0));
  CloseHandle(sem);
  // A name reaches the ANSI call: the second one opens the first one's.
  HANDLE a = AnsiCreateSemaphoreW(nullptr, 1, 1, L"QuorvaneShimTest");
  HANDLE b = AnsiCreateSemaphoreW(nullptr, 1, 1, L"QuorvaneShimTest");
  // The second create with the same name opens the first semaphore and reports
  // ERROR_ALREADY_EXISTS.
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  ASSERT_TRUE(a && b);
  // Both handles share one count of 1: taking it through b leaves a to time out, proving it is one
  // object.
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(b, 0));
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(a, 0));
  CloseHandle(a);
  CloseHandle(b);

  // The wide wrappers must give exactly what the ANSI calls give, null name and unknown module
  // included.
  EXPECT_EQ(GetModuleHandleA("kernel32.dll"), AnsiGetModuleHandleW(L"kernel32.dll"));
  EXPECT_EQ(GetModuleHandleA(nullptr), AnsiGetModuleHandleW(nullptr));
  EXPECT_EQ(nullptr, AnsiGetModuleHandleW(L"nosuchmodule.dll"));
  HMODULE msimg = AnsiLoadLibraryW(L"msimg32.dll");
  EXPECT_TRUE(msimg);
  EXPECT_EQ(GetModuleHandleA("msimg32.dll"), msimg);
  EXPECT_EQ(nullptr, AnsiLoadLibraryW(nullptr));
  // A name with a character beyond the ANSI code page would name something
  // else: refused.
  SetLastError(0);
  // U+4E00 has no form in the ANSI code page, so the wrapper returns null with ERROR_INVALID_NAME
  // instead of passing a changed name on.
  EXPECT_EQ(nullptr, AnsiGetModuleHandleW(L"kernel\x4e00.dll"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());
  EXPECT_EQ(nullptr, AnsiCreateSemaphoreW(nullptr, 1, 1, L"sem\x4e00"));
}
} // namespace
