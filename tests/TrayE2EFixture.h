#pragma once
// The fixture of the end-to-end runs of the built QVTray.exe: its program, the
// helper that records the end of the session, a policy file with the lockdown
// on.
#include "Lockdown.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "PolicyTestSupport.h"
#include "ProcessSupport.h"
#include "Strings.h"
#include "TestSupport.h"
#include "TraySupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

constexpr char kLogonKey[] = "Network\\Logon";
constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The logon name the runner gives these cases (USER).
constexpr char kLogonName[] = "Quinn";

class TrayE2E : public ::testing::Test {
protected:
  void SetUp() override {
    // The policy file is written under a key of this program's own.
    InitPolicyNames(TestFolder() + "QvTrayE2E.exe", WindowsDirectory());
    DeleteFileA(PolicyFileName.c_str());
    tray = TestFolder() + "QVTray.exe";
    helper = TestFolder() + "TrayHelper.exe";
    marker = TestFolder() + "endsession.txt";
    ASSERT_TRUE(FileExists(tray));
    ASSERT_TRUE(FileExists(helper));
    logonName = LogonName();
  }
  static std::string LogonName() {
    char buf[256] = "";
    DWORD size = 255;
    return GetUserNameA(buf, &size) ? buf : "";
  }
  // The users in the policy file, the lockdown on, "Ann" offered at the next logon.
  static void MakeLockedDown(const std::vector<std::string> &names) {
    ASSERT_TRUE(MakePolicyFile(names));
    TPolicyFile file;
    TurnOn();
    ASSERT_TRUE(file.Commit());
    SetRawValue(HKEY_LOCAL_MACHINE, kLogonKey, "username", REG_SZ, "Ann");
  }
  // A window that answers the end of the session with answer and notes it.
  void StartListener(TProcess &p, int answer, const std::string &desktop = std::string()) {
    DeleteFileA(marker.c_str());
    ASSERT_TRUE(StartOn(p, Format("\"%s\" listen %d \"%s\"", helper.c_str(), answer, marker.c_str()),
                        TestFolder(), desktop));
    ASSERT_TRUE(WaitFor([&] { return !ReadLines(marker).empty(); }, 15000));
  }
  // ExitWindowsEx returns at once; the messages follow, so this waits for them.
  bool LogOffRequested(DWORD waitMs) const {
    auto requested = [this] {
      auto lines = ReadLines(marker);
      return std::any_of(lines.begin(), lines.end(),
                         [](const std::string &l) { return l.rfind("QUERYENDSESSION", 0) == 0; });
    };
    return WaitFor(requested, waitMs);
  }
public:
  static bool WaitFor(const std::function<bool()> &pred, DWORD ms) {
    DWORD end = GetTickCount() + Patience(ms);
    while (!pred()) {
      if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
      Sleep(20);
    }
    return true;
  }

protected:
  std::string tray, helper, marker, logonName;
};
