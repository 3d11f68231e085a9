#pragma once
// The new-user wizard in this process, opened from a console main window on a
// policy file made for the test, driven by clicks on its buttons.
#include "MainWindowFixture.h"
#include "NewUserWizard.h"

#include <objbase.h>
#include <shlobj.h>

class WizardTest : public MainWindowTest {
public:
  // Public for the tables of cases that drive the pages.
  void SelectDrives(const std::string &letters) {
    TDriveList &l = wizard->lstHideDrives;
    for (int i = 0; i < l.Count(); ++i)
      l.SetSelected(i, letters.find(static_cast<char>(toupper(l.Text(i)[0]))) != std::string::npos);
  }
  int UserItem(const std::string &name) const {
    for (int i = 0; i < wizard->lstviewUsers.Count(); ++i)
      if (wizard->lstviewUsers.ItemCaption(i) == name) return i;
    return -1;
  }
  // A name, then Next until page is shown.
  void GoTo(int page, const std::string &name = "Ann") {
    if (wizard->ShownPage() == TfrmWizard::PageName) wizard->txtName.SetText(name);
    for (int i = 0; i < 8 && wizard->ShownPage() < page; ++i) Next();
    ASSERT_EQ(page, wizard->ShownPage());
  }

protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    NewUserIconFile.clear();
  }
  void TearDown() override {
    wizard.reset();
    MainWindowTest::TearDown();
  }
  // The console with these users (once), then a new wizard on it.
  TfrmWizard &Open(const std::vector<std::string> &users = {"Administrator", "Tom"}) {
    if (!form) {
      EXPECT_TRUE(MakePolicyFile(users));
      Start();
    }
    wizard = std::make_unique<TfrmWizard>(form.get());
    wizard->Create();
    wizard->Show();
    return *wizard;
  }
  static void Press(const TControl &c) { SendMessageA(c.Handle, BM_CLICK, 0, 0); }
  void Next() { Press(wizard->cmdNext); }
  void Back() { Press(wizard->cmdBack); }
  void Finish() { Press(wizard->cmdFinish); }
  // The folder of the user icons beside the console, holding exactly these
  // files (name and content); none at all for a missing folder.
  static void SetIconFolder(const std::vector<std::pair<std::string, std::string>> &files,
                            bool exists = true) {
    std::string dir = TestFolder() + "UserIcon";
    RemoveTree(dir);
    if (!exists) return;
    CreateDirectoryA(dir.c_str(), nullptr);
    for (auto &f : files) WriteFileBytes(dir + "\\" + f.first, f.second);
  }
  static std::string IconBytes() { return ReadFileBytes(TestFolder() + "default.ico"); }
  // A 2 x 2 bitmap file.
  static std::string BitmapBytes() {
    BITMAPINFOHEADER bi{sizeof bi, 2, 2, 1, 24, BI_RGB, 16, 0, 0, 0, 0};
    BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(sizeof fh + sizeof bi + 16), 0, 0,
                        static_cast<DWORD>(sizeof fh + sizeof bi)};
    return std::string(reinterpret_cast<char *>(&fh), sizeof fh) +
           std::string(reinterpret_cast<char *>(&bi), sizeof bi) + std::string(16, '\x7f');
  }

  std::unique_ptr<TfrmWizard> wizard;
};
