// Scheduling a file's deletion at the next start of Windows: the line under
// the right header, newest first, every other line kept, and a write that
// fails leaving the file as it was.
#include "FolderUtils.h"
#include "RestartDelete.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Files that exist: Windows 95 wants their short names in the file.
const char kPolicy[] = "C:\\qvdel\\QUORV.POL";
const char kSelf[] = "C:\\qvdel\\UNINST.EXE";
// The space makes the short name of kLongFile differ from its long path.
const char kLongFolder[] = "C:\\qvdel\\Long Folder Name";
const char kLongFile[] = "C:\\qvdel\\Long Folder Name\\policy file.pol";
// Stands for the short name of kLongFile in the expected text.
const char kShortMark[] = "<short>";

// One table row holds the file's starting text, the paths passed in turn, and the text expected
// after. The trailing fields have defaults, so rows may stop after the expected text.
struct RestartCase {
  const char *name;
  const char *before;              // nullptr: no wininit.ini
  std::vector<const char *> paths; // one call each, in turn
  const char *after;               // nullptr: the same bytes as before
  bool locked = false;             // the file is held open against writing meanwhile
  bool win95 = false;              // without a one-step replace, as on Windows 95
  DWORD attributes = 0;            // the file's read-only, hidden or system attributes
};

// Lets gtest print a row by its name.
void PrintTo(const RestartCase &c, std::ostream *os) { *os << c.name; }

class RestartDeleteTable : public ::testing::TestWithParam<RestartCase> {
protected:
  // Makes the files the cases name and removes any wininit.ini, so each case starts from its
  // before text.
  void SetUp() override {
    CreateDirectoryA("C:\\qvdel", nullptr);
    CreateDirectoryA(kLongFolder, nullptr);
    for (const char *f : {kPolicy, kSelf, kLongFile}) WriteFileBytes(f, "x");
    DeleteFileA(WinInitFileName().c_str());
  }
  void TearDown() override { RemoveTree("C:\\qvdel"); }
};

// Replaces every <short> with the real short name: "NUL=<short>\r\n" becomes "NUL=" plus
// kLongFile's short form.
std::string Expand(std::string text, const std::string &shortName) {
  for (size_t at; (at = text.find(kShortMark)) != std::string::npos;)
    text.replace(at, strlen(kShortMark), shortName);
  return text;
}

// Files left in the Windows folder by a write that went wrong.
int TempFilesLeft() {
  // Counts the names matching qvw* in the Windows folder; when none is found it gives 0.
  int n = 0;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((WindowsDirectory() + "qvw*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do ++n;
  while (FindNextFileA(h, &fd));
  FindClose(h);
  return n;
}

TEST_P(RestartDeleteTable, TheLineGoesUnderTheFirstRenameHeader) {
  const RestartCase &c = GetParam();
  std::string file = WinInitFileName();
  // Every case expects the file in C:\windows.
  ASSERT_EQ("C:\\windows\\wininit.ini", file);
  if (c.before) WriteFileBytes(file, c.before);
  // Attributes are set after the text is written, since a read-only file would refuse the write.
  if (c.attributes) ASSERT_TRUE(SetFileAttributesA(file.c_str(), c.attributes));
  // The short form of kLongFile is read here so the expected text can hold it.
  char shortBuf[MAX_PATH] = "";
  ASSERT_GT(GetShortPathNameA(kLongFile, shortBuf, sizeof shortBuf), 0u);
  std::string shortName = shortBuf;
  ASSERT_EQ(std::string::npos, shortName.find(' ')) << shortName;

  HANDLE lock = INVALID_HANDLE_VALUE;
  if (c.locked) {
    // With sharing limited to reading, the file can still be read, but any open for writing fails
    // while the handle is held.
    lock = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
  }
  std::unique_ptr<TPretendMissing> seam;
  // The seam lives to the end of the test, covering every call.
  if (c.win95) seam = std::make_unique<TPretendMissing>(std::vector<const char *>{"MoveFileExA"});
  // A read-only file is the administrator's: it is not written.
  bool fails = c.locked || (c.attributes & FILE_ATTRIBUTE_READONLY);
  for (const char *p : c.paths) {
    std::string why;
    // Success and the reason go together: why is filled exactly when the call fails.
    EXPECT_EQ(!fails, DeleteFileAtRestart(p, &why)) << p;
    EXPECT_EQ(fails, !why.empty()) << why;
    if (c.attributes & FILE_ATTRIBUTE_READONLY) EXPECT_EQ("the file is read-only", why);
  }
  // Released before the file is read back.
  if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
  // Whatever the file's attributes were, they stay.
  EXPECT_EQ(c.attributes, BlockingAttributes(file));
  // Cleared so the next case's SetUp can delete the file, since DeleteFileA refuses read-only
  // files.
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);

  // Rows whose after is null expect the bytes they started with.
  std::string expected = c.after ? Expand(c.after, shortName) : c.before;
  EXPECT_EQ(expected, ReadFileBytes(file));
  EXPECT_EQ(0, TempFilesLeft());
  // Whether the write succeeded or not, no temporary file and no wininit.old may remain.
  EXPECT_FALSE(FileExists(WindowsDirectory() + "wininit.old"));
}

// Rows read as worked examples. TwoCallsNewestFirst adds QUORV.POL, then UNINST.EXE, each right
// under the header, so UNINST.EXE comes first. LastLineWithoutEnd turns a lone \n or \r into \r\n
// and ends the last line. HeaderInOtherCase and HeaderWithBlanks keep the header as written. In
// ALineAlreadyThereIsNotAddedTwice the third call adds nothing. Each row's name becomes its test
// name.
INSTANTIATE_TEST_SUITE_P(
    Files, RestartDeleteTable,
    ::testing::Values(
        RestartCase{"NoFile", nullptr, {kPolicy}, "[rename]\r\nNUL=C:\\qvdel\\QUORV.POL\r\n"},
        RestartCase{"OtherSectionsOnly", "[boot]\r\nshell=x\r\n\r\n[386Enh]\r\n", {kPolicy},
                    "[boot]\r\nshell=x\r\n\r\n[386Enh]\r\n[rename]\r\nNUL=C:\\qvdel\\QUORV.POL\r\n"},
        RestartCase{"HeaderInOtherCase", "[boot]\r\n[ReNAME]\r\nNUL=C:\\OLD.TXT\r\n", {kPolicy},
                    "[boot]\r\n[ReNAME]\r\nNUL=C:\\qvdel\\QUORV.POL\r\nNUL=C:\\OLD.TXT\r\n"},
        RestartCase{"HeaderWithBlanks", "[boot]\r\n  [rename] \t\r\nNUL=C:\\OLD.TXT\r\n", {kPolicy},
                    "[boot]\r\n  [rename] \t\r\nNUL=C:\\qvdel\\QUORV.POL\r\nNUL=C:\\OLD.TXT\r\n"},
        RestartCase{"TwoHeaders", "[rename]\r\nNUL=C:\\ONE\r\n[rename]\r\nNUL=C:\\TWO\r\n", {kPolicy},
                    "[rename]\r\nNUL=C:\\qvdel\\QUORV.POL\r\nNUL=C:\\ONE\r\n[rename]\r\nNUL=C:\\TWO\r\n"},
        RestartCase{"TwoCallsNewestFirst", "[rename]\r\nNUL=C:\\OLD.TXT\r\n[boot]\r\n", {kPolicy, kSelf},
                    "[rename]\r\nNUL=C:\\qvdel\\UNINST.EXE\r\nNUL=C:\\qvdel\\QUORV.POL\r\n"
                    "NUL=C:\\OLD.TXT\r\n[boot]\r\n"},
        RestartCase{"LastLineWithoutEnd", "[boot]\nshell=x\r[rename]\r\nNUL=C:\\OLD.TXT", {kPolicy},
                    "[boot]\r\nshell=x\r\n[rename]\r\nNUL=C:\\qvdel\\QUORV.POL\r\nNUL=C:\\OLD.TXT\r\n"},
        RestartCase{"LongPathInItsShortForm", "[rename]\r\n", {kLongFile}, "[rename]\r\nNUL=<short>\r\n"},
        RestartCase{"FileThatCannotBeWritten", "[rename]\r\nNUL=C:\\OLD.TXT\r\n[boot]", {kPolicy},
                    nullptr, true},
        RestartCase{"Windows95NoFile", nullptr, {kPolicy, kSelf},
                    "[rename]\r\nNUL=C:\\qvdel\\UNINST.EXE\r\nNUL=C:\\qvdel\\QUORV.POL\r\n", false, true},
        RestartCase{"Windows95FileThatCannotBeWritten", "[rename]\r\nNUL=C:\\OLD.TXT\r\n", {kPolicy},
                    nullptr, true, true},
        RestartCase{"ReadOnlyFileIsLeftAsItIs", "[rename]\r\nNUL=C:\\OLD.TXT\r\n", {kPolicy}, nullptr,
                    false, false, FILE_ATTRIBUTE_READONLY},
        RestartCase{"Windows95ReadOnlyFileIsLeftAsItIs", "[rename]\r\n", {kPolicy}, nullptr, false, true,
                    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
        RestartCase{"HiddenSystemFileIsWrittenAndStaysSo", "[rename]\r\nNUL=C:\\OLD.TXT\r\n", {kPolicy},
                    "[rename]\r\nNUL=C:\\qvdel\\QUORV.POL\r\nNUL=C:\\OLD.TXT\r\n", false, false,
                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        RestartCase{"Windows95HiddenSystemFileIsWrittenAndStaysSo", "[rename]\r\n", {kPolicy, kSelf},
                    "[rename]\r\nNUL=C:\\qvdel\\UNINST.EXE\r\nNUL=C:\\qvdel\\QUORV.POL\r\n", false, true,
                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        RestartCase{"ALineAlreadyThereIsNotAddedTwice", "[rename]\r\nNUL=C:\\qvdel\\QUORV.POL\r\n[boot]\r\n",
                    {kPolicy, kSelf, kPolicy},
                    "[rename]\r\nNUL=C:\\qvdel\\UNINST.EXE\r\nNUL=C:\\qvdel\\QUORV.POL\r\n[boot]\r\n"}),
    [](const ::testing::TestParamInfo<RestartCase> &info) { return std::string(info.param.name); });
} // namespace
