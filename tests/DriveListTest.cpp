// The drive list in a real window, in a prefix with a drive of every type
// (tests/drive-fixture.sh): item texts in both letter cases, their pictures
// and order, painting, and which selections raise the click event.
#include "Application.h"
#include "DriveCtl.h"
#include "Form.h"
#include "ShellControlsTest.h"
#include "TestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {
class TDriveForm : public TForm {
public:
  TDriveForm() : TForm(IDD_SHELLCONTROLS) {}
  TDriveList lstHideDrives;
  TDriveList lstSingle;
  int clicks = 0, changes = 0;

protected:
  void OnInit() override {
    lstHideDrives.Attach(*this, IDC_DRIVES);
    lstHideDrives.OnClick = [this] { ++clicks; };
    lstHideDrives.OnChange = [this] { ++changes; };
    lstSingle.Attach(*this, IDC_SINGLEDRIVES);
  }
};

HCURSOR cursorWhileAsking = nullptr;

DWORD WINAPI FakeConnection(LPCSTR local, LPSTR remote, LPDWORD length) {
  cursorWhileAsking = GetCursor();
  if (std::strcmp(local, "f:") != 0 && std::strcmp(local, "F:") != 0) return ERROR_NOT_CONNECTED;
  const char share[] = "\\\\Server\\Office Share";
  if (*length < sizeof share) return ERROR_MORE_DATA;
  std::memcpy(remote, share, sizeof share);
  return NO_ERROR;
}

class DriveListTest : public ::testing::Test {
protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    app = std::make_unique<TApplication>(GetModuleHandleA(nullptr));
    SetGetConnection(FakeConnection);
  }
  void TearDown() override {
    form.reset();
    SetGetConnection(nullptr);
    app.reset();
  }
  TDriveForm &Open() {
    form = std::make_unique<TDriveForm>();
    form->Create();
    form->Show();
    PumpFor(100);
    return *form;
  }
  static std::vector<std::string> Texts(const TListBox &l) {
    std::vector<std::string> v;
    for (int i = 0; i < l.Count(); ++i) v.push_back(l.Text(i));
    return v;
  }
  // A click of the left button on an item, as the mouse sends it.
  static void ClickItem(TListBox &l, int index) {
    RECT r = l.ItemRect(index);
    LPARAM at = MAKELPARAM(r.left + 30, (r.top + r.bottom) / 2);
    SendMessageA(l.Handle, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(l.Handle, WM_LBUTTONUP, 0, at);
    PumpFor(50);
  }
  static void PressKey(TListBox &l, WORD key, char ch) {
    l.SetFocus();
    PostMessageA(l.Handle, WM_KEYDOWN, key, 1);
    if (ch) PostMessageA(l.Handle, WM_CHAR, static_cast<WPARAM>(ch), 1);
    PostMessageA(l.Handle, WM_KEYUP, key, 0xC0000001);
    PumpFor(50);
  }
  static std::vector<int> SelectedItems(const TListBox &l) {
    std::vector<int> v;
    for (int i = 0; i < l.Count(); ++i)
      if (l.Selected(i)) v.push_back(i);
    return v;
  }

  std::unique_ptr<TApplication> app;
  std::unique_ptr<TDriveForm> form;
};

TEST_F(DriveListTest, ItemsNameEveryDriveOfAKnownTypeInLetterOrderInBothCases) {
  TDriveForm &f = Open();
  TDriveList &l = f.lstHideDrives;
  // q: has no root folder (type 1) and gives no item; a: is never asked for a label.
  struct Row {
    const char *lower, *upper;
    UINT type;
  } rows[] = {
      {"a:", "A:", DRIVE_REMOVABLE},
      {"c: [system]", "C: [SYSTEM]", DRIVE_FIXED},
      {"d: []", "D: []", DRIVE_CDROM},
      {"f: \\\\server\\office share", "F: \\\\SERVER\\OFFICE SHARE", DRIVE_REMOTE},
      {"h: [data disk]", "H: [DATA DISK]", DRIVE_FIXED},
      {"r: [scratch]", "R: [SCRATCH]", DRIVE_RAMDISK},
  };
  std::vector<std::string> lower, upper;
  for (const Row &r : rows) {
    lower.push_back(r.lower);
    upper.push_back(r.upper);
  }
  EXPECT_EQ(tcLowerCase, l.TextCase());
  EXPECT_EQ(lower, Texts(l));
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(static_cast<void *>(l.Picture(rows[i].type)), l.Object(static_cast<int>(i))) << rows[i].lower;
    EXPECT_NE(nullptr, l.Object(static_cast<int>(i))) << rows[i].lower;
  }
  EXPECT_EQ(Texts(l), Texts(f.lstSingle));
  // The drives are asked with the hourglass showing, and it goes afterwards.
  EXPECT_EQ(LoadCursorA(nullptr, IDC_WAIT), cursorWhileAsking);
  EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), GetCursor());

  // The multi-select list always has a current (caret) item, so the drive
  // stays as the current directory gave it.
  EXPECT_EQ('C', l.Drive());
  l.SetTextCase(tcUpperCase);
  EXPECT_EQ(upper, Texts(l));
  EXPECT_EQ('C', l.Drive());
  l.SetTextCase(tcLowerCase);
  EXPECT_EQ(lower, Texts(l));
  EXPECT_EQ('C', l.Drive());

  // The bit of an item's drive in the hidden-drives mask follows its first letter.
  for (int i = 0; i < l.Count(); ++i) {
    char letter = l.Text(i)[0];
    EXPECT_TRUE(GetLogicalDrives() & (1u << (letter - 'a'))) << letter;
  }
}

TEST_F(DriveListTest, ANetworkDriveWhoseNameCannotBeReadShowsItsLabel) {
  // Wine's WNetGetConnection fails for its "network" drives (2250).
  SetGetConnection(nullptr);
  char remote[261];
  DWORD len = sizeof remote;
  EXPECT_NE(static_cast<DWORD>(NO_ERROR), WNetGetConnectionA("f:", remote, &len));
  TDriveForm &f = Open();
  EXPECT_EQ("f: [share]", f.lstHideDrives.Text(3));
  EXPECT_EQ("[SHARE]", GetNetworkName('F'));
  EXPECT_EQ("\\\\server\\office share", (SetGetConnection(FakeConnection), GetNetworkName('f')));
}

TEST_F(DriveListTest, WritingTextCaseRebuildsEvenWhenUnchangedAndDropsTheSelection) {
  TDriveForm &f = Open();
  TDriveList &l = f.lstHideDrives;
  l.SetSelected(1, true);
  l.SetSelected(4, true);
  l.SetTextCase(tcLowerCase);
  EXPECT_TRUE(SelectedItems(l).empty());
  EXPECT_EQ(6, l.Count());
  EXPECT_EQ(0, f.clicks);
}

// The list box sees keys through its subclass: comctl32's, or on Windows 95
// our own chain behind the window procedure.
class DriveListPaths : public DriveListTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DriveListPaths, ClicksAndSpaceRaiseTheClickEventSelectionFromCodeDoesNot) {
  TPretendMissing seam(GetParam() ? std::vector<const char *>{"SetWindowSubclass"}
                                  : std::vector<const char *>{});
  TDriveForm &f = Open();
  TDriveList &l = f.lstHideDrives;
  ASSERT_TRUE(l.MultiSelect());

  // From code: selected, no event.
  l.SetSelected(2, true);
  l.SetSelected(0, true);
  l.SetSelected(0, false);
  PumpFor(50);
  EXPECT_EQ(std::vector<int>({2}), SelectedItems(l));
  EXPECT_EQ(0, f.clicks);

  // A click toggles its item and raises the event once.
  ClickItem(l, 4);
  EXPECT_EQ(std::vector<int>({2, 4}), SelectedItems(l));
  EXPECT_EQ(1, f.clicks);
  EXPECT_EQ(4, l.ItemIndex());
  EXPECT_EQ('h', l.Drive());
  Sleep(GetDoubleClickTime() + 50);
  ClickItem(l, 2);
  EXPECT_EQ(std::vector<int>({4}), SelectedItems(l));
  EXPECT_EQ(2, f.clicks);

  // Space toggles the item with the focus rectangle and must count as a click too.
  int before = f.clicks;
  PressKey(l, VK_SPACE, ' ');
  EXPECT_EQ(std::vector<int>({2, 4}), SelectedItems(l));
  EXPECT_EQ(before + 1, f.clicks);
  PressKey(l, VK_SPACE, ' ');
  EXPECT_EQ(std::vector<int>({4}), SelectedItems(l));
  EXPECT_EQ(before + 2, f.clicks);

  // A key that changes nothing stays quiet (Wine's own notice for arrows aside).
  before = f.clicks;
  PressKey(l, 'X', 'x');
  EXPECT_EQ(std::vector<int>({4}), SelectedItems(l));
  EXPECT_EQ(before, f.clicks);
}

INSTANTIATE_TEST_SUITE_P(Paths, DriveListPaths, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "OwnSubclassChain" : "Comctl32");
                         });

TEST_F(DriveListTest, SetDriveMakesADriveCurrentAndRaisesChange) {
  TDriveForm &f = Open();
  TDriveList &s = f.lstSingle;
  int changes = 0;
  s.OnChange = [&] { ++changes; };
  // Built without a current item, the list made the current directory's drive
  // current in its own letter case.
  EXPECT_EQ('c', s.Drive());
  EXPECT_EQ("c: [system]", s.Text(s.ItemIndex()));
  s.SetDrive('h');
  EXPECT_EQ('h', s.Drive());
  EXPECT_EQ("h: [data disk]", s.Text(s.ItemIndex()));
  EXPECT_EQ(1, changes);
  s.SetDrive('H'); // the same drive: nothing
  EXPECT_EQ(1, changes);
  s.SetDrive('z'); // no such item: the current item stays, the event still comes
  EXPECT_EQ('z', s.Drive());
  EXPECT_EQ("h: [data disk]", s.Text(s.ItemIndex()));
  EXPECT_EQ(2, changes);
  s.SetTextCase(tcUpperCase);
  EXPECT_EQ('Z', s.Drive());
}

TEST_F(DriveListTest, ItemHeightFollowsTheFontButNeverUndercutsThePictures) {
  TDriveForm &f = Open();
  TDriveList &l = f.lstHideDrives;
  EXPECT_EQ(std::max(GetFontTextHeight(l.Font()), 11), l.ItemHeight());
  HFONT tiny = CreateFontA(-6, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HFONT big = CreateFontA(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  ASSERT_LT(GetFontTextHeight(tiny), 11);
  l.SetFont(tiny);
  EXPECT_EQ(11, l.ItemHeight());
  EXPECT_EQ(6, l.Count());
  l.SetFont(big);
  EXPECT_EQ(GetFontTextHeight(big), l.ItemHeight());
  form.reset();
  DeleteObject(tiny);
  DeleteObject(big);
}

TEST_F(DriveListTest, SelectedItemsAreHighlightedAndPicturesShowNoBlue) {
  TDriveForm &f = Open();
  TDriveList &l = f.lstHideDrives;
  l.SetSelected(1, true);
  InvalidateRect(l.Handle, nullptr, TRUE);
  UpdateWindow(l.Handle);
  PumpFor(100);
  HDC dc = GetDC(l.Handle);
  auto background = [&](int index) {
    RECT r = l.ItemRect(index);
    return GetPixel(dc, r.right - 3, (r.top + r.bottom) / 2);
  };
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), background(1));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), background(2));
  // The pictures' blue background gives way to the item's own colour.
  for (int i = 0; i < l.Count(); ++i) {
    RECT r = l.ItemRect(i);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left + 2; x < r.left + 18; ++x)
        ASSERT_NE(RGB(0, 0, 255), GetPixel(dc, x, y)) << i << " at " << x << "," << y;
  }
  ReleaseDC(l.Handle, dc);

  // An item without a picture keeps its text 22 pixels in (16 + 6).
  int i = l.Add("x: no picture");
  UpdateWindow(l.Handle);
  dc = GetDC(l.Handle);
  RECT r = l.ItemRect(i);
  bool blankBefore = true, inkAfter = false;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left + 1; x < r.left + 21; ++x)
      blankBefore = blankBefore && GetPixel(dc, x, y) == GetSysColor(COLOR_WINDOW);
    for (int x = r.left + 22; x < r.left + 30; ++x)
      inkAfter = inkAfter || GetPixel(dc, x, y) != GetSysColor(COLOR_WINDOW);
  }
  ReleaseDC(l.Handle, dc);
  EXPECT_TRUE(blankBefore);
  EXPECT_TRUE(inkAfter);

  // The focused list draws the focus rectangle round its caret item (the last
  // one selected from code): a dotted line along the item's top edge.
  l.SetFocus();
  UpdateWindow(l.Handle);
  PumpFor(100);
  dc = GetDC(l.Handle);
  r = l.ItemRect(l.ItemIndex());
  COLORREF fill = GetSysColor(l.Selected(l.ItemIndex()) ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  int dots = 0;
  for (int x = r.left + 4; x < r.left + 40; ++x) dots += GetPixel(dc, x, r.top) != fill;
  ReleaseDC(l.Handle, dc);
  EXPECT_GE(dots, 10);
  if (const char *pause = getenv("QV_PAUSE")) PumpFor(static_cast<DWORD>(atoi(pause)));
}

TEST_F(DriveListTest, RebuildingKeepsTheNumberOfGdiObjects) {
  TDriveForm &f = Open();
  TDriveList &l = f.lstHideDrives;
  l.SetTextCase(tcUpperCase);
  UpdateWindow(l.Handle);
  DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  DWORD user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  for (int i = 0; i < 20; ++i) {
    l.SetTextCase(i % 2 ? tcUpperCase : tcLowerCase);
    InvalidateRect(l.Handle, nullptr, TRUE);
    UpdateWindow(l.Handle);
  }
  EXPECT_EQ(gdi, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  EXPECT_EQ(user, GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
}
} // namespace
