// The built Quorv.exe, started as a separate process. This program creates no
// window of its own, so the end of a session does not end it too.
#include "FolderUtils.h"
#include "HVRegistry.h"
#include "PolicyStore.h"
#include "PolicyTestSupport.h"
#include "ProcessSupport.h"
#include "TestSupport.h"
#include "UserSettings.h"

#include <commctrl.h>
#include <gtest/gtest.h>

namespace {
const char kConsoleKey[] = "Quorv"; // the console's hive key: its program file's base name

class ConsoleE2ETest : public ::testing::Test {
protected:
  void SetUp() override {
    // This program works on the file under a key of its own, never the console's.
    InitPolicyNames(TestFolder() + "QvE2E.exe", WindowsDirectory());
    DeleteFileA(PolicyFileName.c_str());
    console = TestFolder() + "Quorv.exe";
    ASSERT_TRUE(FileExists(console)) << console;
  }
  // The running console's hive is reachable from here: the registry is one.
  static bool WriteProbeIntoRunningConsole(const std::string &v) {
    return SetRawValue(HKEY_LOCAL_MACHINE, std::string(kConsoleKey) + "\\Config", "Probe", REG_SZ, v);
  }
  static int ListedUsers(HWND mainWindow) {
    HWND lv = GetDlgItem(mainWindow, 1010);
    return lv ? static_cast<int>(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0)) : -1;
  }
  // The main window once it lists users users (the window shows before the file is read).
  HWND StartConsole(TProcess &p, int users) {
    if (!p.Start("\"" + console + "\"", TestFolder())) return nullptr;
    HWND main = WaitForWindow(p.pi.dwProcessId, "Quorvane", "#32770", 20000);
    DWORD end = GetTickCount() + 20000;
    while (main && ListedUsers(main) != users) {
      if (static_cast<LONG>(end - GetTickCount()) <= 0) return nullptr;
      Sleep(20);
    }
    return main;
  }
  std::string console;
};

TEST_F(ConsoleE2ETest, ASecondConsoleEndsAtOnceAndTheFirstKeepsItsChanges) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob"}));
  TProcess first;
  HWND main = StartConsole(first, 2);
  ASSERT_NE(nullptr, main);
  ASSERT_TRUE(WriteProbeIntoRunningConsole("kept"));

  // The same program under a file name in other letters.
  std::string otherDir = TestFolder() + "other";
  CreateDirectoryA(otherDir.c_str(), nullptr);
  ASSERT_TRUE(CopyFileA(console.c_str(), (otherDir + "\\qUORV.exe").c_str(), FALSE));
  for (const std::string &path : {console, otherDir + "\\qUORV.exe"}) {
    SCOPED_TRACE(path);
    TProcess second;
    ASSERT_TRUE(second.Start("\"" + path + "\"", TestFolder()));
    DWORD code = 1;
    EXPECT_TRUE(second.WaitExit(15000, &code));
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(FindWindows(second.pi.dwProcessId, "Quorvane", "").empty());
  }
  DWORD type;
  std::string data;
  EXPECT_TRUE(GetRawValue(HKEY_LOCAL_MACHINE, std::string(kConsoleKey) + "\\Config", "Probe", type, data));
  EXPECT_EQ("kept", data);

  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(first.WaitExit(15000));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kConsoleKey));
  EXPECT_EQ("kept", ProbeInFile());
}

TEST_F(ConsoleE2ETest, TheEndOfTheSessionWritesTheFileBeforeTheConsoleIsEnded) {
  ASSERT_TRUE(MakePolicyFile({"Ann"}));
  TProcess con;
  HWND main = StartConsole(con, 1);
  ASSERT_NE(nullptr, main);
  ASSERT_TRUE(WriteProbeIntoRunningConsole("session end"));
  TProcess boot;
  ASSERT_TRUE(boot.Start("wineboot.exe -e"));
  EXPECT_TRUE(boot.WaitExit(30000));
  EXPECT_TRUE(con.WaitExit(30000));
  EXPECT_EQ("session end", ProbeInFile());
}

TEST_F(ConsoleE2ETest, ADamagedFileIsReportedInPlainWordsAndLeftUntouched) {
  const std::string garbage(3000, '\x55');
  WriteFileBytes(PolicyFileName, garbage);
  TProcess con;
  ASSERT_TRUE(con.Start("\"" + console + "\"", TestFolder()));
  HWND box = WaitForWindow(con.pi.dwProcessId, "Quorvane", "#32770", 20000);
  // The main window is shown first; the box comes on top of it.
  HWND msg = nullptr;
  DWORD end = GetTickCount() + 20000;
  while (!msg && static_cast<LONG>(end - GetTickCount()) > 0) {
    for (HWND w : FindWindows(con.pi.dwProcessId, "Quorvane", "#32770"))
      if (ChildText(w, 65535).find("could not be opened") != std::string::npos) msg = w;
    Sleep(50);
  }
  ASSERT_NE(nullptr, box);
  ASSERT_NE(nullptr, msg);
  EXPECT_NE(std::string::npos, ChildText(msg, 65535).find("left the file exactly as it is"));
  PostMessageA(GetDlgItem(msg, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(con.WaitExit(20000));
  EXPECT_EQ(garbage, ReadFileBytes(PolicyFileName));
}
} // namespace
