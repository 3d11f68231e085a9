// The user list on both kinds of common controls: a virtual list where they
// report version 4.71 or later, the ordinary list where they cannot say
// (Windows 95's own, which have no DllGetVersion). Whichever it is, the
// window is the same and the administrator sees and does the same.
#include "MainWindowFixture.h"

#include "resource.h"

#include <commctrl.h>

namespace {
class UserListTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (OrdinaryList())
      seam = std::make_unique<TPretendMissing>(std::vector<const char *>{"DllGetVersion"});
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    seam.reset();
  }
  static bool OrdinaryList() { return GetParam(); }
  // The list's rectangle in the main window's client area.
  static RECT Where(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT *>(&r), 2);
    return r;
  }
  std::unique_ptr<TPretendMissing> seam;
};

INSTANTIATE_TEST_SUITE_P(Kinds, UserListTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &p) {
                           return p.param ? "OrdinaryList" : "VirtualList";
                         });

TEST_P(UserListTest, TheListIsTheTemplatesInItsPlaceWithEveryUserInOrder) {
  AssociateIcons();
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bob", "Cy"}));
  LoadPolicyFile();
  SetRawValue(HKEY_LOCAL_MACHINE, UserKey("Bob") + "\\" + kPreferences, "UserIcon", REG_SZ,
              TestFolder() + "default.ico");
  UnloadPolicyFile();
  TfrmMain &f = Start();
  HWND list = f.lvUsers.Handle;
  LONG style = GetWindowLongA(list, GWL_STYLE);
  EXPECT_EQ(!OrdinaryList(), f.lvUsers.Virtual());
  EXPECT_EQ(!OrdinaryList(), (style & LVS_OWNERDATA) != 0);

  // Made anew or not, it is the template's control: its id, place, size,
  // styles, font and place in the tab order.
  EXPECT_EQ(list, GetDlgItem(f.Handle, IDC_LVUSERS));
  RECT place{5, 49, 137, 157}; // x, y, width, height
  MapDialogRect(f.Handle, &place);
  RECT r = Where(list);
  EXPECT_EQ(place.left, r.left);
  EXPECT_EQ(place.top, r.top);
  EXPECT_EQ(place.right, r.right - r.left);
  EXPECT_EQ(place.bottom, r.bottom - r.top);
  // (The view turns the template's border into a sunken edge.)
  EXPECT_TRUE(GetWindowLongA(list, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  const LONG kStyles = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_ICON | LVS_SINGLESEL |
                       LVS_SHOWSELALWAYS | LVS_AUTOARRANGE | LVS_SHAREIMAGELISTS;
  EXPECT_EQ(kStyles, style & ~LVS_OWNERDATA);
  EXPECT_EQ(SendMessageA(f.Handle, WM_GETFONT, 0, 0), SendMessageA(list, WM_GETFONT, 0, 0));
  EXPECT_EQ(f.lblSelection.Handle, GetWindow(list, GW_HWNDPREV));
  EXPECT_EQ(f.PageControl1.Handle, GetWindow(list, GW_HWNDNEXT));
  EXPECT_EQ(f.LargeUsers.Handle(), ListView_GetImageList(list, LVSIL_NORMAL));

  // The users in the file's order, row by row, each with its picture.
  ASSERT_EQ(3, f.lvUsers.Count());
  const char *names[] = {"Ann", "Bob", "Cy"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(names[i], f.lvUsers.ItemCaption(i));
  EXPECT_EQ(0, f.lvUsers.ItemImage(0));
  EXPECT_EQ(1, f.lvUsers.ItemImage(1));
  EXPECT_EQ(0, f.lvUsers.ItemImage(2));
  POINT at[3];
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ListView_GetItemPosition(list, i, &at[i]));
  EXPECT_EQ(at[0].y, at[1].y);
  EXPECT_LT(at[0].x, at[1].x);
  EXPECT_GT(at[2].y, at[0].y); // a 137-unit list holds two icons a row
  EXPECT_EQ(at[0].x, at[2].x);
  EXPECT_EQ(0, f.lvUsers.Selected());
  EXPECT_EQ("Ann", f.lblName.Caption());
}

// Keys in the list, each on a list just started (typed letters within a
// moment of each other would make one search).
TEST_P(UserListTest, KeysInTheListSelectAndShowTheUserTheyReach) {
  ASSERT_TRUE(MakePolicyFile({"Ann", "Bea", "bob", "Carl", "Dora"}));
  struct {
    int from;
    UINT msg;
    WPARAM key;
    int to;
  } cases[] = {
      {0, WM_CHAR, 'b', 1},       // a letter, in any case
      {1, WM_CHAR, 'B', 2},       // the next one from the focused user on
      {3, WM_CHAR, 'a', 0},       // round past the end
      {2, WM_CHAR, 'z', 2},       // no name begins so: nothing moves
      {0, WM_KEYDOWN, VK_END, 4}, // the arrows and Home and End
      {4, WM_KEYDOWN, VK_HOME, 0},
      {0, WM_KEYDOWN, VK_RIGHT, 1},
      {0, WM_KEYDOWN, VK_DOWN, 2},
  };
  const char *names[] = {"Ann", "Bea", "bob", "Carl", "Dora"};
  for (auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " key " + std::to_string(c.key));
    TfrmMain &f = Start();
    f.lvUsers.SetSelected(c.from);
    SetFocus(f.lvUsers.Handle);
    SendMessageA(f.lvUsers.Handle, c.msg, c.key, 1);
    EXPECT_EQ(c.to, f.lvUsers.Selected());
    ASSERT_NE(nullptr, CurrentUser);
    EXPECT_EQ(names[c.to], CurrentUser->Name);
    EXPECT_EQ(names[c.to], f.lblName.Caption());
    f.Close();
    form.reset();
  }
}
} // namespace
