// Folder routines: creating, copying through the shell, deleting to the
// Recycle Bin with the guard against deleting what must stay, and the
// shell's file icons.
#include "FolderUtils.h"
#include "Icon.h"
#include "Strings.h"
#include "ShellDialogWatcher.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {
constexpr int kYesToAll = 12807; // the shell's "Yes to all" button

void MakeFile(const std::string &path, const std::string &text, DWORD attributes = 0) {
  WriteFileBytes(path, text);
  if (attributes) SetFileAttributesA(path.c_str(), attributes);
}

DWORD Attributes(const std::string &path) { return GetFileAttributesA(path.c_str()); }

class FolderUtilsTest : public ::testing::Test {
protected:
  // Each test starts without the source, destination and victim trees left by an earlier test, so
  // the existence checks below only see what that test made.
  void SetUp() override {
    RemoveTree("C:\\src");
    RemoveTree("C:\\dst");
    RemoveTree("C:\\victim");
  }
  // C:\src: files at the top, a hidden, a read-only and an empty sub-folder,
  // and one two levels down.
  static void MakeSourceTree() {
    CreateDirectoryA("C:\\src", nullptr);
    MakeFile("C:\\src\\top.txt", "top");
    MakeFile("C:\\src\\locked.txt", "locked", FILE_ATTRIBUTE_READONLY);
    MakeFile("C:\\src\\secret.txt", "secret", FILE_ATTRIBUTE_HIDDEN);
    CreateDirectoryA("C:\\src\\Hidden", nullptr);
    MakeFile("C:\\src\\Hidden\\in-hidden.txt", "in hidden");
    SetFileAttributesA("C:\\src\\Hidden", FILE_ATTRIBUTE_HIDDEN);
    CreateDirectoryA("C:\\src\\ReadOnly", nullptr);
    MakeFile("C:\\src\\ReadOnly\\in-readonly.txt", "in read-only");
    SetFileAttributesA("C:\\src\\ReadOnly", FILE_ATTRIBUTE_READONLY);
    CreateDirectoryA("C:\\src\\Empty", nullptr);
    CreateDirectoryA("C:\\src\\Deep", nullptr);
    CreateDirectoryA("C:\\src\\Deep\\Deeper", nullptr);
    MakeFile("C:\\src\\Deep\\Deeper\\bottom.txt", "bottom");
  }
  // Gives the folder something two levels down, so a delete has to take a non-empty sub-folder
  // along with the folder itself.
  static void MakeVictim(const std::string &root) {
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA((root + "\\sub").c_str(), nullptr);
    MakeFile(root + "\\sub\\file.txt", "x");
  }
  // Records every message box the code under test opens; the tests expect it to stay empty, since
  // these routines hand refusals back as text and leave showing them to the caller.
  TRecordingDialogs dialogs;
};

TEST_F(FolderUtilsTest, AddBackslashAppendsOnlyWhenMissing) {
  struct {
    const char *in, *out;
  } cases[] = {{"", ""}, {"C:", "C:\\"}, {"C:\\Windows", "C:\\Windows\\"}, {"C:\\Windows\\", "C:\\Windows\\"}};
  for (auto &c : cases) EXPECT_EQ(c.out, AddBackslash(c.in)) << c.in;
}

TEST_F(FolderUtilsTest, CreateFolderMakesOneLevelAndSwallowsFailure) {
  CreateFolder("C:\\victim");
  EXPECT_TRUE(FolderExists("C:\\victim"));
  // A second call on the same folder fails inside CreateFolder, and no message box and no
  // exception come out of it.
  CreateFolder("C:\\victim"); // exists already: no error escapes
  // Only the last level is created: with C:\nowhere missing, the call fails and does not make the
  // parent either.
  CreateFolder("C:\\nowhere\\deeper");
  EXPECT_FALSE(FolderExists("C:\\nowhere"));
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(FolderUtilsTest, CopyFolderTreeCopiesHiddenReadOnlyAndEmptyFoldersIntoANewFolder) {
  MakeSourceTree();
  int rc;
  // Starts as "stale" so the check below shows that the routine clears the refusal on success
  // instead of leaving the caller's old text.
  std::string refusal = "stale";
  std::vector<std::string> shellDialogs;
  {
    TShellDialogWatcher watcher;
    // Blanks around the source and trailing backslashes on both sides are accepted, so the routine
    // trims and normalises both paths before copying.
    rc = CopyFolderTree("  C:\\src\\ ", "C:\\dst\\", nullptr, refusal);
    shellDialogs = watcher.Captions();
  }
  EXPECT_EQ(0, rc);
  EXPECT_EQ("", refusal);
  EXPECT_TRUE(shellDialogs.empty());
  EXPECT_TRUE(dialogs.boxes.empty());
  struct {
    const char *path, *text;
  } files[] = {{"top.txt", "top"},
               {"locked.txt", "locked"},
               {"secret.txt", "secret"},
               {"Hidden\\in-hidden.txt", "in hidden"},
               {"ReadOnly\\in-readonly.txt", "in read-only"},
               {"Deep\\Deeper\\bottom.txt", "bottom"}};
  for (auto &f : files) {
    SCOPED_TRACE(f.path);
    EXPECT_EQ(f.text, ReadFileBytes(std::string("C:\\dst\\") + f.path));
  }
  EXPECT_TRUE(FolderExists("C:\\dst\\Empty"));
  EXPECT_TRUE(Listing("C:\\dst\\Empty").empty());
  // The read-only and hidden attributes travel with the copied files.
  EXPECT_TRUE(Attributes("C:\\dst\\locked.txt") & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(Attributes("C:\\dst\\secret.txt") & FILE_ATTRIBUTE_HIDDEN);
  // The source is untouched.
  EXPECT_EQ("top", ReadFileBytes("C:\\src\\top.txt"));
  // Same number of top-level entries on both sides, so nothing extra was created in the
  // destination.
  EXPECT_EQ(Listing("C:\\src").size(), Listing("C:\\dst").size());
}

// The routine shows nothing itself: the refusal is the caller's to show.
TEST_F(FolderUtilsTest, CopyFolderTreeRefusalsAndSilentReturns) {
  MakeSourceTree();
  struct {
    const char *source, *dest, *warning;
  } cases[] = {
      {"   ", "C:\\dst", nullptr},                      // blank source: nothing at all
      {"C:\\src", "", nullptr},                         // empty destination
      {"C:\\src", "\\", nullptr},                       // empty once its "\" is gone
      {"C:\\nope", "C:\\dst", "Source Directory - C:\\nope - not found."},
      {" C:\\nope\\ ", "C:\\dst", "Source Directory - C:\\nope - not found."},
      {"C:\\src\\top.txt", "C:\\dst", "Source Directory - C:\\src\\top.txt - not found."},
      {"C:\\src", "C:\\dst\\deeper", "Destination Directory not found."}, // parent missing
      {"C:\\src\\", "C:\\src", "Can not overwrite source files."},
      {"C:\\src", "C:\\src\\", "Can not overwrite source files."},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.source) + " -> " + c.dest);
    std::string refusal = "stale";
    std::vector<std::string> shellDialogs;
    {
      TShellDialogWatcher watcher;
      EXPECT_EQ(kFolderOpNotRun, CopyFolderTree(c.source, c.dest, nullptr, refusal));
      shellDialogs = watcher.Captions();
    }
    EXPECT_TRUE(shellDialogs.empty());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(c.warning ? c.warning : "", refusal);
    // No case creates the destination, not even the one whose parent is missing.
    EXPECT_FALSE(FolderExists("C:\\dst"));
  }
}

// Onto existing files the shell asks its own question; whatever the answer,
// the routine returns and nothing is left waiting.
TEST_F(FolderUtilsTest, CopyFolderTreeOverExistingFilesLeavesTheQuestionToTheShell) {
  // The watcher answers the shell's question with the given button. "Yes to all" replaces the old
  // top.txt and Cancel keeps it. The third destination names the source in other letter case; it
  // gets no refusal text, and the shell asks its overwrite question instead.
  struct {
    int answer;
    const char *dest;
    const char *topAfter;
  } cases[] = {{kYesToAll, "C:\\dst", "top"}, {IDCANCEL, "C:\\dst", "old"}, {kYesToAll, "c:\\SRC", nullptr}};
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.dest) + " answer " + std::to_string(c.answer));
    RemoveTree("C:\\src");
    RemoveTree("C:\\dst");
    MakeSourceTree();
    // Only the C:\dst cases get an existing destination holding an older top.txt, so that the
    // shell has a file to ask about.
    if (std::string(c.dest) == "C:\\dst") {
      CreateDirectoryA("C:\\dst", nullptr);
      MakeFile("C:\\dst\\top.txt", "old");
    }
    std::vector<std::string> shellDialogs;
    {
      TShellDialogWatcher watcher(c.answer);
      std::string refusal;
      CopyFolderTree("C:\\src", c.dest, nullptr, refusal);
      EXPECT_EQ("", refusal);
      shellDialogs = watcher.Captions();
    }
    EXPECT_TRUE(dialogs.boxes.empty());
    // At least one shell question must have appeared, and each one must be the overwrite
    // confirmation.
    ASSERT_FALSE(shellDialogs.empty());
    for (auto &caption : shellDialogs) EXPECT_EQ("Confirm file overwrite", caption);
    // The self-copy case has no C:\dst to inspect, so only the source check below applies to it.
    if (c.topAfter) {
      EXPECT_EQ(c.topAfter, ReadFileBytes("C:\\dst\\top.txt"));
    }
    EXPECT_EQ("top", ReadFileBytes("C:\\src\\top.txt"));
  }
}

TEST_F(FolderUtilsTest, DeleteFolderTreeMovesTheFolderToTheRecycleBin) {
  std::string trash = TrashFolder();
  ASSERT_FALSE(trash.empty());
  CreateDirectoryA("C:\\work", nullptr);
  // Covers a trailing backslash, a plain path, a path relative to the current folder (set to
  // C:\work below) and a call with withFolders false. Every case expects the whole folder to end
  // up in the trash.
  struct {
    const char *folder, *argument;
    bool withFolders;
  } cases[] = {{"C:\\victim", "C:\\victim\\", true},
               {"C:\\victim2", "C:\\victim2", true},
               {"C:\\work\\victim3", "victim3", true}, // relative to the current folder
               {"C:\\victim4", "C:\\victim4", false}};
  SetCurrentDirectoryA("C:\\work");
  for (auto &c : cases) {
    SCOPED_TRACE(c.argument);
    MakeVictim(c.folder);
    // The last part of the folder, for example "victim3", names the entry under the trash's files
    // and info folders.
    std::string name = ExtractFileName(c.folder);
    std::vector<std::string> shellDialogs;
    int rc;
    {
      TShellDialogWatcher watcher;
      std::string refusal;
      rc = DeleteFolderTree(c.argument, c.withFolders, nullptr, refusal);
      EXPECT_EQ("", refusal);
      shellDialogs = watcher.Captions();
    }
    EXPECT_EQ(0, rc);
    EXPECT_TRUE(shellDialogs.empty());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(FolderExists(c.folder));
    EXPECT_EQ("x", ReadFileBytes(trash + "\\files\\" + name + "\\sub\\file.txt"));
    std::string info = ReadFileBytes(trash + "\\info\\" + name + ".trashinfo");
    // Drops the drive and its backslash and turns the separators, so the .trashinfo record can be
    // checked for the original path: C:\work\victim3 becomes work/victim3, and the expected text
    // is /c:/work/victim3.
    std::string unixPath = std::string(c.folder).substr(3);
    for (char &ch : unixPath)
      if (ch == '\\') ch = '/';
    EXPECT_NE(std::string::npos, info.find("/c:/" + unixPath))
        << info;
  }
  // Moves the current folder away from C:\work before the next test runs.
  SetCurrentDirectoryA("C:\\qv");
}

TEST_F(FolderUtilsTest, DeleteFolderTreeOfAMissingFolderRefusesAndOfAnEmptyPathDoesNothing) {
  MakeFile("C:\\plain.txt", "plain");
  struct {
    const char *path;
    bool warns;
  } cases[] = {{"", false}, {"\\", false}, {"C:\\nothere", true}, {"C:\\nothere\\", true},
               {"C:\\plain.txt", true}, {"C:\\*", true}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.path);
    std::string refusal = "stale";
    EXPECT_EQ(kFolderOpNotRun, DeleteFolderTree(c.path, true, nullptr, refusal));
    EXPECT_EQ(c.warns ? "Directory to delete not found." : "", refusal);
    EXPECT_TRUE(dialogs.boxes.empty());
  }
  EXPECT_EQ("plain", ReadFileBytes("C:\\plain.txt"));
  // Nothing reached the trash, so no case moved anything.
  EXPECT_TRUE(Listing(TrashFolder() + "\\files").empty());
}

// Paths that callers read from the registry or that an administrator typed
// must never take a root, the Windows folders or a parent with them.
TEST_F(FolderUtilsTest, DeleteFolderTreeRefusesRootsSystemFoldersAndDotParts) {
  std::string windows = WindowsDirectory();
  // Pins the Windows folder as it is spelled here, lower case with a trailing backslash, which the
  // cases below build on.
  ASSERT_EQ("C:\\windows\\", windows);
  CreateDirectoryA("C:\\windows\\Profiles", nullptr);
  MakeVictim("C:\\windows\\Profiles\\bob");
  MakeVictim("C:\\victim");
  struct {
    // Each case holds the path to delete, a folder that must survive, and a phrase the refusal
    // must contain. Letter case, a trailing dot or blank, and forward slashes do not get past the
    // Windows-folder check. Every "." or ".." part is refused, and so are "..." and ". .", even
    // where the path would resolve to an ordinary folder.
    const char *path, *still, *reason;
  } cases[] = {
      {"C:\\", "C:\\victim", "root of a drive"},
      {"C:", "C:\\victim", "root of a drive"},
      {"c:\\\\", "C:\\victim", "root of a drive"},
      {"\\\\server\\share", "C:\\victim", "root of a drive or network share"},
      {"\\\\server\\share\\", "C:\\victim", "root of a drive or network share"},
      {"\\\\server", "C:\\victim", "root of a drive or network share"},
      {"\\\\?\\C:\\victim", "C:\\victim", "not a plain folder path"},
      {"\\\\.\\C:", "C:\\victim", "not a plain folder path"},
      {"C:\\windows", "C:\\windows", "it is the Windows folder"},
      {"c:\\WINDOWS\\", "C:\\windows", "it is the Windows folder"},
      {"C:\\windows.", "C:\\windows", "it is the Windows folder"},
      {"C:\\windows ", "C:\\windows", "it is the Windows folder"},
      {"C:/windows", "C:\\windows", "it is the Windows folder"},
      {"C:\\windows\\system32", "C:\\windows\\system32", "it is the system folder"},
      {"C:\\WINDOWS\\SYSTEM32\\", "C:\\windows\\system32", "it is the system folder"},
      {"C:\\windows\\Profiles", "C:\\windows\\Profiles\\bob", "it is the Profiles folder"},
      {"c:\\windows\\PROFILES\\", "C:\\windows\\Profiles\\bob", "it is the Profiles folder"},
      {"C:\\windows\\Profiles\\bob\\..", "C:\\windows\\Profiles\\bob", "\".\" or \"..\" part"},
      {"C:\\windows\\Profiles\\bob\\..\\..", "C:\\windows\\Profiles\\bob", "\".\" or \"..\" part"},
      {"C:\\windows\\Profiles\\bob\\.", "C:\\windows\\Profiles\\bob", "\".\" or \"..\" part"},
      {"C:\\windows\\Profiles\\bob\\...", "C:\\windows\\Profiles\\bob", "\".\" or \"..\" part"},
      {"C:\\windows\\Profiles\\bob\\. .", "C:\\windows\\Profiles\\bob", "\".\" or \"..\" part"},
      {"C:\\victim\\.", "C:\\victim", "\".\" or \"..\" part"},
      {"C:\\victim\\sub\\..", "C:\\victim\\sub", "\".\" or \"..\" part"},
      {"C:/victim/sub/..", "C:\\victim\\sub", "\".\" or \"..\" part"},
      {"..\\victim", "C:\\victim", "\".\" or \"..\" part"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.path);
    std::string refusal;
    std::vector<std::string> shellDialogs;
    {
      TShellDialogWatcher watcher;
      EXPECT_EQ(kFolderOpNotRun, DeleteFolderTree(c.path, true, nullptr, refusal));
      shellDialogs = watcher.Captions();
    }
    EXPECT_TRUE(shellDialogs.empty());
    EXPECT_TRUE(dialogs.boxes.empty());
    // Every refusal starts with "Can not delete ", followed by a reason.
    EXPECT_EQ(0u, refusal.find("Can not delete ")) << refusal;
    EXPECT_NE(std::string::npos, refusal.find(c.reason)) << refusal;
    // FolderDeleteRefusal returns the same text, so a caller can learn the refusal without
    // attempting the delete.
    EXPECT_EQ(refusal, FolderDeleteRefusal(c.path));
    EXPECT_TRUE(FolderExists(c.still));
  }
  EXPECT_EQ("x", ReadFileBytes("C:\\windows\\Profiles\\bob\\sub\\file.txt"));
  EXPECT_EQ("x", ReadFileBytes("C:\\victim\\sub\\file.txt"));
  EXPECT_TRUE(FileExists("C:\\windows\\system32\\kernel32.dll"));
  EXPECT_TRUE(Listing(TrashFolder() + "\\files").empty());
  // A user's profile folder itself is an ordinary folder to delete.
  EXPECT_EQ("", FolderDeleteRefusal("C:\\windows\\Profiles\\bob"));
  std::string refusal;
  EXPECT_EQ(0, DeleteFolderTree("C:\\windows\\Profiles\\bob", true, nullptr, refusal));
  EXPECT_FALSE(FolderExists("C:\\windows\\Profiles\\bob"));
  EXPECT_TRUE(FolderExists("C:\\windows\\Profiles"));
}

TEST_F(FolderUtilsTest, IsProfileFolderAcceptsOnlyAFolderDirectlyUnderProfiles) {
  CreateDirectoryA("C:\\windows\\Profiles", nullptr);
  CreateDirectoryA("C:\\windows\\Profiles\\Long Profile Name", nullptr);
  char shortName[MAX_PATH] = "";
  // A short name exists only for a folder on disk, which is why the long-named folder is created
  // first.
  GetShortPathNameA("C:\\windows\\Profiles\\Long Profile Name", shortName, MAX_PATH);
  ASSERT_STRNE("", shortName);
  struct {
    const char *path;
    bool profile;
  } cases[] = {{"C:\\windows\\Profiles\\bob", true},
               {"c:\\WINDOWS\\profiles\\Bob\\", true},
               {"C:\\windows\\Profiles\\not yet made", true},
               {shortName, true},
               {"", false},
               {"C:\\windows\\Profiles", false},
               {"C:\\windows\\Profiles\\", false},
               {"C:\\windows\\Profiles\\bob\\sub", false},
               {"C:\\windows\\Profiles\\bob\\..", false},
               {"C:\\windows\\Profiles\\.", false},
               {"C:\\windows\\Profiles\\..\\Profiles\\bob", false},
               {"C:\\windows\\Profiles\\bob\\..\\alice", false},
               {"C:\\other\\Profiles\\bob", false},
               {"C:\\windows\\bob", false},
               {"Profiles\\bob", false},
               {"C:Profiles\\bob", false},
               {"\\\\?\\C:\\windows\\Profiles\\bob", false}};
  for (auto &c : cases) EXPECT_EQ(c.profile, IsProfileFolder(c.path)) << c.path;
}

// Icon size in pixels, 0 for no icon.
int IconWidth(HICON icon) {
  // GetIconInfo gives the caller copies of the icon's bitmaps, and the caller must delete them. A
  // monochrome icon has no colour bitmap, so the width is taken from the mask, which is as wide as
  // the icon.
  ICONINFO info;
  if (!icon || !GetIconInfo(icon, &info)) return 0;
  BITMAP bm = {};
  GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return bm.bmWidth;
}

TEST_F(FolderUtilsTest, FileIconsSmallAndLargeOfExistingFilesNoneForMissingOnes) {
  MakeFile("C:\\doc.txt", "text");
  struct {
    void (*get)(const std::string &, TIcon &);
    int width;
  } kinds[] = {{GetSmallFileIcon, GetSystemMetrics(SM_CXSMICON)},
               {GetLargeFileIcon, GetSystemMetrics(SM_CXICON)}};
  for (auto &k : kinds) {
    SCOPED_TRACE(k.width);
    // A document, a program, a folder and a drive root each yield an icon of the requested size.
    for (const char *file : {"C:\\doc.txt", "C:\\windows\\notepad.exe", "C:\\windows", "C:\\"}) {
      SCOPED_TRACE(file);
      TIcon icon;
      k.get(file, icon);
      EXPECT_EQ(k.width, IconWidth(icon.Handle()));
    }
    // A missing file: an empty icon stays empty, a picture stays in place.
    TIcon icon;
    k.get("C:\\missing.txt", icon);
    EXPECT_TRUE(icon.Empty());
    k.get("C:\\doc.txt", icon);
    HICON before = icon.Handle();
    // A failed lookup leaves the icon untouched: the same handle is still there and still a live
    // icon.
    k.get("C:\\missing.txt", icon);
    EXPECT_EQ(before, icon.Handle());
    EXPECT_EQ(k.width, IconWidth(icon.Handle()));
  }
}

// A file list asks for one icon per file: each new picture frees the last.
TEST_F(FolderUtilsTest, FileIconsFreeThePictureTheyReplace) {
  TIcon icon;
  std::vector<HICON> old;
  // Small and large lookups alternate 200 times, and the handle about to be replaced is recorded
  // before each call.
  for (int i = 0; i < 200; ++i) {
    if (!icon.Empty()) old.push_back(icon.Handle());
    (i % 2 ? GetLargeFileIcon : GetSmallFileIcon)("C:\\windows\\notepad.exe", icon);
    ASSERT_FALSE(icon.Empty());
  }
  int alive = 0;
  for (HICON h : old) {
    ICONINFO info;
    // GetIconInfo succeeds only on a handle that is still alive; its bitmap copies are deleted so
    // the check itself leaks nothing. The handle still in use is skipped.
    if (h != icon.Handle() && GetIconInfo(h, &info)) {
      ++alive;
      DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
    }
  }
  EXPECT_EQ(0, alive);
}
} // namespace
