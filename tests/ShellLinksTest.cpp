// Shortcut files: written through the shell's link object, read back both by
// an independent look at the link and by GetShortcutTarget.
#include "ShellLinks.h"
#include "LinkReader.h"
#include "TestSupport.h"

#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <thread>

namespace {
// Gives "" both when the call fails (0) and when the short form would not fit (a returned size of
// MAX_PATH or more).
std::string ShortName(const std::string &path) {
  char buf[MAX_PATH] = "";
  DWORD n = GetShortPathNameA(path.c_str(), buf, MAX_PATH);
  return n && n < MAX_PATH ? buf : "";
}

// Every component of an 8.3 path: at most 8 characters, a dot and 3, no blank.
bool IsEightDotThree(const std::string &path) {
  // Expects a drive prefix; for example, "C:\PROGRA~1\LONGPR~1.EXE" is split into PROGRA~1 (8, no
  // extension) and LONGPR~1.EXE (8 and 3), and both pass.
  size_t start = 3; // after "C:\"
  while (start < path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    size_t dot = part.find('.');
    // With no dot, substr(0, npos) keeps the whole component as the base.
    std::string base = part.substr(0, dot), ext = dot == std::string::npos ? "" : part.substr(dot + 1);
    // A second dot in the extension fails, so "a.b.c" is no 8.3 name.
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos ||
        part.find(' ') != std::string::npos)
      return false;
    start = end + 1;
  }
  return true;
}

bool FolderIsEmpty(const std::string &folder) { return Listing(folder).empty(); }

void Touch(const std::string &path) { WriteFileBytes(path, "MZ"); }

// The HRESULT that the length checks are expected to give for over-long paths.
const HRESULT kTooLong = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

class ShellLinksTest : public ::testing::Test {
protected:
  // Each test gets COM, an empty C:\links, and a target whose long names have a short form that
  // differs from them.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    RemoveTree("C:\\links");
    CreateDirectoryA("C:\\links", nullptr);
    CreateDirectoryA("C:\\Program Files Long", nullptr);
    CreateDirectoryA("C:\\Program Files Long\\Application Folder", nullptr);
    longTarget = "C:\\Program Files Long\\Application Folder\\Long Program Name.exe";
    Touch(longTarget);
  }
  void TearDown() override { CoUninitialize(); }
  std::string longTarget;
};

TEST_F(ShellLinksTest, AShortcutIsWrittenWithTargetDescriptionAndIconAndReadBackShort) {
  struct {
    const char *target, *link, *description, *icon;
  } cases[] = {
      {"C:\\windows\\notepad.exe", "C:\\links\\Editor.lnk", "Edits text", "C:\\windows\\notepad.exe"},
      {"C:\\windows\\notepad.exe", "C:\\links\\No icon.lnk", "", ""},
      {nullptr, "C:\\links\\Long program.lnk", "A program with long names", "C:\\windows\\regedit.exe"},
  };
  for (auto &c : cases) {
    // A null target stands for the long-named one made in SetUp, which the array's initialiser
    // cannot reach.
    std::string target = c.target ? c.target : longTarget;
    SCOPED_TRACE(c.link);
    ASSERT_EQ(S_OK, CreateShortcutFile(target, c.link, c.description, c.icon));
    TLinkContents l = ReadLink(c.link);
    ASSERT_EQ(S_OK, l.loaded);
    EXPECT_EQ(target, l.path);
    EXPECT_EQ(c.description, l.description);
    // Nothing but target, description and icon is set: the shell's defaults.
    EXPECT_EQ("", l.arguments);
    EXPECT_EQ("", l.workingDir);
    EXPECT_EQ(0, l.hotKey);
    EXPECT_EQ(SW_SHOWNORMAL, l.showCmd);
    if (*c.icon) {
      // The icon flag bit is set exactly when an icon file was given.
      EXPECT_TRUE(l.linkFlags & 0x40);
      EXPECT_EQ(c.icon, l.iconFile);
      EXPECT_EQ(0, l.iconIndex);
    } else {
      EXPECT_FALSE(l.linkFlags & 0x40);
    }

    // The preset proves that GetShortcutTarget writes the result over what was there.
    std::string read = "stale";
    GetShortcutTarget(nullptr, c.link, read);
    // The target comes back as its short form, even for notepad.exe.
    EXPECT_EQ(ShortName(target), read);
    EXPECT_TRUE(IsEightDotThree(read)) << read;
  }
}

TEST_F(ShellLinksTest, TheTargetComesBackInItsShortFormEvenWhereTheShellGivesTheLongOne) {
  ASSERT_EQ(S_OK, CreateShortcutFile(longTarget, "C:\\links\\Long.lnk", "long", ""));
  std::string read;
  GetShortcutTarget(nullptr, "C:\\links\\Long.lnk", read);
  ASSERT_NE("", read);
  EXPECT_NE(longTarget, read);
  EXPECT_TRUE(IsEightDotThree(read)) << read;
  // The short name still names the same file.
  char back[MAX_PATH] = "";
  GetLongPathNameA(read.c_str(), back, MAX_PATH);
  EXPECT_STRCASEEQ(longTarget.c_str(), back);
}

// One case names a folder that does not exist, the other has a '?' in the file name; neither may
// leave a file behind.
TEST_F(ShellLinksTest, WritingFailsWithTheShellsCodeAndLeavesNoFile) {
  struct {
    const char *link;
    HRESULT expected;
  } cases[] = {{"C:\\no such folder\\x.lnk", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
               {"C:\\links\\what?.lnk", HRESULT_FROM_WIN32(ERROR_INVALID_NAME)}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(c.expected, CreateShortcutFile("C:\\windows\\notepad.exe", c.link, "", ""));
    EXPECT_FALSE(FileExists(c.link));
  }
}

TEST_F(ShellLinksTest, ReadingAnythingButAShortcutGivesAnEmptyTarget) {
  WriteFileBytes("C:\\links\\text.lnk", "this is no shortcut");
  WriteFileBytes("C:\\links\\empty.lnk", "");
  // A text file, an empty file, a missing file, a missing folder, a folder and an empty name all
  // have to clear the target.
  for (const char *file : {"C:\\links\\text.lnk", "C:\\links\\empty.lnk", "C:\\links\\missing.lnk",
                           "C:\\no such folder\\x.lnk", "C:\\links", ""}) {
    SCOPED_TRACE(file);
    std::string target = "left over";
    GetShortcutTarget(nullptr, file, target);
    EXPECT_EQ("", target);
  }
}

// A path longer than Windows allows must never be cut to some other name.
TEST_F(ShellLinksTest, PathsLongerThanAWindowsPathGiveAnErrorOrAnEmptyTarget) {
  std::string longName = "C:\\links\\" + std::string(300, 'n') + ".lnk";
  std::string longExe = "C:\\" + std::string(300, 'p') + ".exe";
  EXPECT_EQ(kTooLong, CreateShortcutFile(longExe, "C:\\links\\a.lnk", "", ""));
  EXPECT_EQ(kTooLong, CreateShortcutFile("C:\\windows\\notepad.exe", longName, "", ""));
  EXPECT_EQ(kTooLong, CreateShortcutFile("C:\\windows\\notepad.exe", "C:\\links\\b.lnk", "",
                                         "C:\\" + std::string(300, 'i') + ".ico"));
  EXPECT_TRUE(FolderIsEmpty("C:\\links"));

  // 259 characters, the longest a Windows path can be, still works.
  std::string edge = "C:\\links\\" + std::string(259 - 9 - 4, 'e') + ".lnk";
  ASSERT_EQ(259u, edge.size());
  ASSERT_EQ(S_OK, CreateShortcutFile("C:\\windows\\notepad.exe", edge, "", ""));
  std::string target;
  GetShortcutTarget(nullptr, edge, target);
  EXPECT_EQ(ShortName("C:\\windows\\notepad.exe"), target);
  // One character more, 260, is already too long and has to give an empty target.
  GetShortcutTarget(nullptr, edge + "x", target);
  EXPECT_EQ("", target);

  // A file that holds an over-long target (written past our own check).
  IShellLinkA *link = nullptr;
  // Written straight through COM, so the over-long target reaches the file without
  // CreateShortcutFile's check.
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void **>(&link)));
  link->SetPath(longExe.c_str());
  IPersistFile *pf = nullptr;
  link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&pf));
  ASSERT_EQ(S_OK, pf->Save(L"C:\\links\\overlong.lnk", TRUE));
  pf->Release();
  link->Release();
  target = "left over";
  GetShortcutTarget(nullptr, "C:\\links\\overlong.lnk", target);
  EXPECT_EQ("", target);
}

TEST_F(ShellLinksTest, WithoutComNeitherRoutineDoesAnything) {
  ASSERT_EQ(S_OK, CreateShortcutFile("C:\\windows\\notepad.exe", "C:\\links\\made.lnk", "", ""));
  HRESULT hr = S_OK;
  std::string target = "left over";
  // COM is set up per thread, and this new thread never calls CoInitialize; both calls run there,
  // and join comes before the results are checked.
  std::thread([&] {
    hr = CreateShortcutFile("C:\\windows\\notepad.exe", "C:\\links\\nocom.lnk", "", "");
    GetShortcutTarget(nullptr, "C:\\links\\made.lnk", target);
  }).join();
  EXPECT_EQ(CO_E_NOTINITIALIZED, hr);
  EXPECT_FALSE(FileExists("C:\\links\\nocom.lnk"));
  EXPECT_EQ("", target);
}
} // namespace
