#pragma once
// The console's main window in this process, on a policy file made for the test.
#include "Application.h"
#include "Main.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "PolicyTestSupport.h"
#include "TestSupport.h"
#include "UserSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

// The application object and the names a console has; Start creates the
// main window (TMain: TfrmMain or a subclass of it).
template <class TMain> class TMainWindowFixture : public ::testing::Test {
protected:
  void SetUp() override {
    app = std::make_unique<TApplication>(GetModuleHandleA(nullptr));
    app->SetTitle("Quorvane");
    InitPolicyNames(TestFolder() + "Quorv.exe", WindowsDirectory());
    DeleteFileA(PolicyFileName.c_str());
  }
  void TearDown() override {
    form.reset();
    UnloadPolicyFile();
    app.reset();
  }
  // prepare runs on the new form before its start-up.
  TMain &Start(const std::function<void(TMain &)> &prepare = nullptr) {
    form = std::make_unique<TMain>();
    app->MainForm = form.get();
    if (prepare) prepare(*form);
    form->Create();
    return *form;
  }

  // A key typed into the focused control with the given modifiers held; the
  // application's loop handles it as it would a typed one.
  void TypeKey(WORD key, std::vector<WORD> held = {}) {
    BYTE keys[256];
    GetKeyboardState(keys);
    for (WORD k : held) keys[k] |= 0x80;
    SetKeyboardState(keys);
    HWND target = GetFocus() ? GetFocus() : form ? form->Handle : GetActiveWindow();
    PostMessageA(target, WM_KEYDOWN, key, 1);
    PostMessageA(target, WM_KEYUP, key, 0xC0000001);
    app->ProcessMessages();
    for (WORD k : held) keys[k] &= 0x7F;
    SetKeyboardState(keys);
  }

  std::unique_ptr<TApplication> app;
  std::unique_ptr<TMain> form;
};

class MainWindowTest : public TMainWindowFixture<TfrmMain> {
protected:
  static std::string UserKey(const std::string &name) { return UsersKeyName + "\\" + name; }
  // A DWORD below a user's key in the open hive.
  static void SetDword(const std::string &user, const std::string &subkey, const char *name,
                       DWORD v) {
    ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, UserKey(user) + "\\" + subkey, name, REG_DWORD,
                            std::string(reinterpret_cast<const char *>(&v), 4)));
  }
  static DWORD GetDword(const std::string &user, const std::string &subkey, const char *name) {
    DWORD type = 0, v = 0xFFFFFFFF;
    std::string data;
    GetRawValue(HKEY_LOCAL_MACHINE, UserKey(user) + "\\" + subkey, name, type, data);
    if (type == REG_DWORD && data.size() == 4) memcpy(&v, data.data(), 4);
    return v;
  }
  // The values below key, one line each: keys that a getter creates while it
  // reads are no change.
  static std::vector<std::string> ValuesBelow(const std::string &key) {
    return ValueLines(DumpKey(HKEY_LOCAL_MACHINE, key));
  }
  // Lines of after that before lacks.
  static std::vector<std::string> Added(const std::vector<std::string> &before,
                                        const std::vector<std::string> &after) {
    std::vector<std::string> r;
    for (const std::string &l : after)
      if (std::find(before.begin(), before.end(), l) == before.end()) r.push_back(l);
    return r;
  }
  // The dump line of a DWORD value.
  static std::string DwordLine(const std::string &user, const std::string &subkey,
                               const std::string &name, DWORD v) {
    return ::DwordLine(UserKey(user) + "\\" + subkey, name, v);
  }
  static void Click(const TControl &c) { SendMessageA(c.Handle, BM_CLICK, 0, 0); }
  // The shell gives .ico files their own pictures only with this association.
  static void AssociateIcons() {
    SetRawValue(HKEY_CLASSES_ROOT, ".ico", "", REG_SZ, "icofile");
    SetRawValue(HKEY_CLASSES_ROOT, "icofile\\DefaultIcon", "", REG_SZ, "%1");
  }

  TRecordingDialogs dialogs;
};
