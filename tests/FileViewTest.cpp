// The file list in a real window: every file of the folder with its own large
// and small shell icon, in listing order, sub-folders left out, and the
// Directory property's trailing backslash.
#include "FolderUtils.h"
#include "Icon.h"
#include "ShellControlsSupport.h"
#include "Strings.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
class FileViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    app = std::make_unique<TApplication>(GetModuleHandleA(nullptr));
    MakeFolder(icons);
    // b.ico before a.ico: the view keeps the file system's order.
    CopyFileA((TestFolder() + "UserIcon\\Red.ico").c_str(), (icons + "\\b.ico").c_str(), FALSE);
    CopyFileA((TestFolder() + "UserIcon\\Blue.ico").c_str(), (icons + "\\a.ico").c_str(), FALSE);
    MakeFile(icons + "\\hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    MakeFile(icons + "\\system.dat", FILE_ATTRIBUTE_SYSTEM);
    MakeFolder(icons + "\\Sub");
    MakeFile(icons + "\\Sub\\inner.txt");
    form = std::make_unique<TShellForm>();
    form->Create();
    form->Show();
  }
  void TearDown() override {
    form.reset();
    app.reset();
    RemoveTree(icons);
  }
  TFileView &lv() { return form->lstviewIcons; }
  std::vector<std::string> Captions() {
    std::vector<std::string> v;
    for (int i = 0; i < lv().Count(); ++i) v.push_back(lv().ItemCaption(i));
    return v;
  }
  int Index(const std::string &caption) {
    for (int i = 0; i < lv().Count(); ++i)
      if (lv().ItemCaption(i) == caption) return i;
    return -1;
  }

  const std::string icons = "C:\\qvicons";
  std::unique_ptr<TApplication> app;
  std::unique_ptr<TShellForm> form;
};

TEST_F(FileViewTest, EveryFileShowsWithItsOwnIconsInListingOrder) {
  lv().SetDirectory(icons);
  EXPECT_EQ(ListFolder(icons).files, Captions()); // hidden and system files too, no folder
  EXPECT_EQ(4, lv().Count());
  EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), GetCursor());
  // Item i shows image i of both lists: every file had both icons.
  for (int i = 0; i < lv().Count(); ++i) EXPECT_EQ(i, lv().ItemImage(i)) << lv().ItemCaption(i);
  EXPECT_EQ(4, lv().LargeIcons().Count());
  EXPECT_EQ(4, lv().SmallIcons().Count());
  int w = 0, h = 0;
  ImageList_GetIconSize(lv().LargeIcons().Handle(), &w, &h);
  EXPECT_EQ(32, w);
  EXPECT_EQ(32, h);
  ImageList_GetIconSize(lv().SmallIcons().Handle(), &w, &h);
  EXPECT_EQ(16, w);
  EXPECT_EQ(16, h);
  EXPECT_EQ(lv().LargeIcons().Handle(), ListView_GetImageList(lv().Handle, LVSIL_NORMAL));
  EXPECT_EQ(lv().SmallIcons().Handle(), ListView_GetImageList(lv().Handle, LVSIL_SMALL));

  // The pictures are the files' own: the two .ico files differ, large and small.
  int a = Index("a.ico"), b = Index("b.ico");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(ImagePixels(lv().LargeIcons().Handle(), a), ImagePixels(lv().LargeIcons().Handle(), b));
  EXPECT_NE(ImagePixels(lv().SmallIcons().Handle(), a), ImagePixels(lv().SmallIcons().Handle(), b));
}

TEST_F(FileViewTest, DirectoryLosesOneTrailingBackslashAndEveryWriteRefills) {
  // With two backslashes the files' paths hold a doubled one, for which
  // Wine's shell gives no icon: the items come without pictures (index -1).
  struct {
    std::string written, stored;
    int items, icons;
  } cases[] = {
      {icons + "\\", icons, 4, 4},
      {icons + "\\\\", icons + "\\", 4, 0},
      {icons, icons, 4, 4},
      {"", "", 0, 0},
      {icons + "\\missing", icons + "\\missing", 0, 0},
      {icons + "\\Sub", icons + "\\Sub", 1, 1},
  };
  for (const auto &c : cases) {
    lv().SetDirectory(icons); // a full view first: each write empties it
    lv().SetDirectory(c.written);
    EXPECT_EQ(c.stored, lv().Directory()) << c.written;
    EXPECT_EQ(c.items, lv().Count()) << c.written;
    EXPECT_EQ(c.icons, lv().LargeIcons().Count()) << c.written;
    EXPECT_EQ(c.icons, lv().SmallIcons().Count()) << c.written;
    for (int i = 0; i < lv().Count(); ++i)
      EXPECT_EQ(c.icons ? i : -1, lv().ItemImage(i)) << c.written;
  }
  lv().SetDirectory(icons);
  lv().Clear();
  EXPECT_EQ(0, lv().Count());
  EXPECT_EQ(0, lv().LargeIcons().Count());
  EXPECT_EQ(0, lv().SmallIcons().Count());
}

// A shell that gives a file only one of its icons puts the two lists out of
// step: each view still shows every file its own picture, or none.
TEST_F(FileViewTest, EachViewShowsEveryFileItsOwnPictureWhenTheShellLacksOneIcon) {
  auto lacking = [](const char *name, void (*shell)(const std::string &, TIcon &)) {
    return [name, shell](const std::string &file, TIcon &icon) {
      if (ExtractFileName(file) != name) shell(file, icon);
    };
  };
  struct {
    const char *noSmall, *noLarge;
  } cases[] = {{"a.ico", nullptr}, {nullptr, "b.ico"}, {"b.ico", "a.ico"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.noSmall ? c.noSmall : "-") + " / " + (c.noLarge ? c.noLarge : "-"));
    lv().SmallIconOf = lacking(c.noSmall ? c.noSmall : "", GetSmallFileIcon);
    lv().LargeIconOf = lacking(c.noLarge ? c.noLarge : "", GetLargeFileIcon);
    lv().SetDirectory(icons);
    ASSERT_EQ(4, lv().Count());
    LONG style = GetWindowLongA(lv().Handle, GWL_STYLE);
    for (bool small : {false, true}) {
      SetWindowLongA(lv().Handle, GWL_STYLE, (style & ~LVS_TYPEMASK) | (small ? LVS_SMALLICON : LVS_ICON));
      const char *missing = small ? c.noSmall : c.noLarge;
      TImageList &list = small ? lv().SmallIcons() : lv().LargeIcons();
      EXPECT_EQ(missing ? 3 : 4, list.Count());
      int next = 0; // the lists hold the icons in listing order
      for (int i = 0; i < lv().Count(); ++i) {
        std::string name = lv().ItemCaption(i);
        SCOPED_TRACE(name + (small ? " small" : " large"));
        if (missing && name == missing) {
          EXPECT_EQ(-1, lv().ItemImage(i));
          continue;
        }
        EXPECT_EQ(next++, lv().ItemImage(i));
      }
      // The picture shown is the file's own: b.ico's, asked of the shell again.
      TIcon own;
      (small ? GetSmallFileIcon : GetLargeFileIcon)(icons + "\\b.ico", own);
      TImageList fresh(small ? 16 : 32, small ? 16 : 32);
      fresh.AddIcon(own.Handle());
      int b = lv().ItemImage(Index("b.ico"));
      if (b >= 0) EXPECT_EQ(ImagePixels(fresh.Handle(), 0), ImagePixels(list.Handle(), b));
    }
    SetWindowLongA(lv().Handle, GWL_STYLE, style);
  }
}

TEST_F(FileViewTest, RefillingLeavesNoIconHandleBehindPerFile) {
  for (int i = 0; i < 30; ++i) MakeFile(icons + "\\f" + std::to_string(i) + ".txt");
  lv().SetDirectory(icons);
  int before = IconHandleHighWater();
  for (int round = 0; round < 3; ++round) lv().SetDirectory(icons);
  EXPECT_EQ(34, lv().Count());
  EXPECT_LT(IconHandleHighWater() - before, 30) << "icon handles climb with every listing";
}

// The test window's list view lacks LVS_SHAREIMAGELISTS, as a form's template
// may: the control must still keep its lists from being freed with the window.
TEST_F(FileViewTest, TheViewLeavesItsIconListsAliveWhenItsWindowGoes) {
  lv().SetDirectory(icons);
  HIMAGELIST large = lv().LargeIcons().Handle();
  DestroyWindow(lv().Handle);
  EXPECT_EQ(4, ImageList_GetImageCount(large));
}
} // namespace
