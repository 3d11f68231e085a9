// A user's allowed-program list: numbering, matching, order and ownership.
// Orders are taken from the registry's own enumeration at run time: Wine lists
// value names sorted, Windows in the order they were made.
#include "Exceptions.h"
#include "Paths.h"
#include "PolicyFileFixture.h"
#include "PolicyStore.h"
#include "Registry.h"
#include "TestSupport.h"
#include "UserSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
using Values = std::vector<std::pair<std::string, std::string>>; // name, REG_SZ data

// Each test starts with a user key Bob that has no list key below it. bob is a TUser built from
// the name alone, so its calls read and write the registry directly, with no TUsers load in
// between.
class AllowedAppsTest : public TOpenPolicyFileTest {
protected:
  AllowedAppsTest() : TOpenPolicyFileTest("QvAppsTest.exe") {}
  void SetUp() override {
    TOpenPolicyFileTest::SetUp();
    // The reset runs after the base SetUp, because the keys it deletes and makes lie under
    // UsersKeyName.
    ResetList();
  }

  std::string ListKey() const {
    // Relative to HKEY_LOCAL_MACHINE, with no leading backslash. Listed compares each entry's
    // KeyPath with this exact string.
    return UsersKeyName + "\\Bob\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\RestrictRun";
  }
  // The user's key without the list key.
  void ResetList() {
    // Deleting the whole tree and making only Bob's key again means the first listing or add of
    // every case has to create the list key itself. The return codes are not checked.
    DeleteKeyTree(HKEY_LOCAL_MACHINE, UsersKeyName + "\\Bob");
    HKEY k;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, (UsersKeyName + "\\Bob").c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &k, nullptr);
    RegCloseKey(k);
  }
  void Store(const Values &values) {
    // An ASSERT in a void helper returns only from Store. The calling test carries on after a
    // failed write.
    for (auto &v : values) ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, ListKey(), v.first, REG_SZ, v.second));
  }
  // Every value of the list key in the registry's enumeration order.
  Values Stored() const {
    Values r;
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ListKey().c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return r;
    char name[256];
    char data[1024];
    for (DWORD i = 0;; ++i) {
      // The lengths are reset on each pass because RegEnumValueA overwrites them. dlen comes back
      // as the exact stored byte count, embedded NULs included. A name or data too long for these
      // buffers ends the loop.
      DWORD nlen = sizeof name, dlen = sizeof data, type;
      if (RegEnumValueA(k, i, name, &nlen, nullptr, &type, reinterpret_cast<BYTE *>(data), &dlen) !=
          ERROR_SUCCESS)
        break;
      // A value that is not REG_SZ is flagged but still recorded.
      EXPECT_EQ(static_cast<DWORD>(REG_SZ), type) << name;
      r.emplace_back(std::string(name, nlen), std::string(data, dlen));
    }
    RegCloseKey(k);
    return r;
  }
  // Runs GetAllowedApps; the lines and their entries' value names, then frees the entries.
  Values Listed() {
    TStringList list;
    bob.GetAllowedApps(list);
    Values r;
    for (int i = 0; i < list.Count(); ++i) {
      // The list does not own its entries, so each one is type-checked and then deleted here. A
      // missing entry counts as a failure and is skipped.
      auto *e = dynamic_cast<TAppEntry *>(list.Objects(i));
      EXPECT_NE(nullptr, e);
      if (!e) continue;
      EXPECT_EQ(ListKey(), e->KeyPath);
      r.emplace_back(e->ValueName, list[i]);
      delete e;
    }
    return r;
  }

  TUser bob{"Bob"};
};

TEST_F(AllowedAppsTest, AUserWithoutAListHasNoneAndTheFirstAddIsZero) {
  TAppEntry old; // a line left from an earlier listing: cleared, not freed
  TStringList list;
  list.AddObject("stale", &old);
  // The call returns the same list it was given, and the stale line is cleared from it.
  EXPECT_EQ(&list, &bob.GetAllowedApps(list));
  EXPECT_EQ(0, list.Count());
  // Listing a user that has no list creates the empty list key.
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, ListKey()));
  EXPECT_TRUE(Stored().empty());
  EXPECT_FALSE(bob.RemoveAllowedApp("quorv.exe"));

  bob.AddAllowedApp("quorv.exe");
  DWORD type;
  std::string data;
  // The first add writes the value named "0".
  ASSERT_TRUE(GetRawValue(HKEY_LOCAL_MACHINE, ListKey(), "0", type, data));
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  EXPECT_EQ("quorv.exe", data); // 9 bytes, no NUL
}

TEST_F(AllowedAppsTest, AnAddTakesTheLowestFreeNumber) {
  struct {
    const char *label;
    Values before;
    std::string written; // the value the add must write
  } cases[] = {
      {"gap left by a removal", {{"0", "a.exe"}, {"2", "c.exe"}}, "1"},
      {"blanks count as taken", {{"0", "   "}}, "1"},
      {"an empty value is free", {{"0", ""}, {"1", "b.exe"}}, "0"},
      {"data beginning with a NUL is free", {{"0", std::string("\0x", 2)}}, "0"},
      {"the first gap, not the end", {{"1", "b.exe"}, {"2", "c.exe"}}, "0"},
      {"other names are never used", {{"x", "x.exe"}, {"00", "y.exe"}, {"-1", "z.exe"}}, "0"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.label);
    ResetList();
    Store(c.before);
    bob.AddAllowedApp("New.exe");
    // The expected result overwrites the written number if it already exists as a free value, and
    // appends it otherwise. For example, {"0",""},{"1","b.exe"} becomes
    // {"0","New.exe"},{"1","b.exe"}.
    Values expected = c.before;
    bool replaced = false;
    for (auto &v : expected)
      if (v.first == c.written) v.second = "New.exe", replaced = true;
    if (!replaced) expected.emplace_back(c.written, "New.exe");
    Values got = Stored();
    // Both sides are sorted because the enumeration order differs between the platforms.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(expected, got);
  }
}

TEST_F(AllowedAppsTest, NamesAreStoredAsGivenAndTwiceGivesTwoValues) {
  // Blanks and case are kept, and a duplicate name is not merged into the earlier one.
  bob.AddAllowedApp(" My Prog.EXE ");
  bob.AddAllowedApp("quorv.exe");
  bob.AddAllowedApp("quorv.exe");
  Values got = Stored();
  std::sort(got.begin(), got.end());
  EXPECT_EQ((Values{{"0", " My Prog.EXE "}, {"1", "quorv.exe"}, {"2", "quorv.exe"}}), got);
}

TEST_F(AllowedAppsTest, AFullListTakes1000AndThenRefusesWithoutOverwriting) {
  Values full;
  // Values "0" to "999" are taken, so the add takes "1000", the last allowed number. That leaves
  // 1001 values, and the next add must refuse.
  for (int n = 0; n < 1000; ++n) full.emplace_back(std::to_string(n), "p" + std::to_string(n) + ".exe");
  Store(full);
  bob.AddAllowedApp("last.exe");
  DWORD type;
  std::string data;
  ASSERT_TRUE(GetRawValue(HKEY_LOCAL_MACHINE, ListKey(), "1000", type, data));
  EXPECT_EQ("last.exe", data);

  // Comparing dumps from before and after shows that the refused add wrote nothing.
  std::string before = DumpKey(HKEY_LOCAL_MACHINE, ListKey());
  try {
    bob.AddAllowedApp("one-too-many.exe");
    ADD_FAILURE() << "accepted";
  } catch (const Exception &e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("1001 programs")) << e.what();
  }
  EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, ListKey()));

  // A removal makes room again, at the number it freed.
  ASSERT_TRUE(bob.RemoveAllowedApp("P500.EXE"));
  bob.AddAllowedApp("again.exe");
  ASSERT_TRUE(GetRawValue(HKEY_LOCAL_MACHINE, ListKey(), "500", type, data));
  EXPECT_EQ("again.exe", data);
}

TEST_F(AllowedAppsTest, RemovalDeletesTheFirstMatchFoldingOnlyAToZ) {
  const Values list = {{"0", "quorv.exe"},  {"1", "Notepad.exe"}, {"2", "NOTEPAD.EXE"},
                       {"3", "  "},         {"4", "tab.exe "},    {"5", "\xe9t\xe9.exe"},
                       {"6", "qvtray.exe"}, {"10", "notepad.exe"}};
  struct {
    const char *name;
    bool removed;
  } cases[] = {{"QUORV.EXE", true},  {"notepad.EXE", true},    {"  ", true},
               {"tab.exe", false},   {"\xc9T\xc9.EXE", false}, {"\xe9T\xe9.EXE", true},
               {"qvtray", false},    {"", false},              {"nothing.exe", false}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    ResetList();
    Store(list);
    // The expected result is derived from the enumeration itself, so the first match is correct on
    // either platform.
    Values before = Stored();
    Values expected = before;
    if (c.removed) {
      // The first value in the registry's own order whose data matches.
      auto first = std::find_if(expected.begin(), expected.end(), [&](auto &v) {
        return UpperCaseAZ(v.second) == UpperCaseAZ(c.name);
      });
      ASSERT_NE(expected.end(), first);
      expected.erase(first);
    }
    EXPECT_EQ(c.removed, bob.RemoveAllowedApp(c.name));
    EXPECT_EQ(expected, Stored());
  }
}

TEST_F(AllowedAppsTest, TheListingRunsBackwardsOverTheRegistrysOrderAndSkipsBlanks) {
  // Non-numeric names such as "other" are listed too. The data of "11" ends at its NUL, and the
  // lines are kept untrimmed.
  Store({{"2", "c.exe"},
         {"0", " lead.exe"},
         {"1", "trail.exe  "},
         {"10", "ten.exe"},
         {"3", " \t "},
         {"4", ""},
         {"other", "Other.exe"},
         {"11", std::string("nul.exe\0junk", 12)}});
  Values expected;
  for (auto &v : Stored()) {
    std::string text = v.second.substr(0, v.second.find('\0'));
    // Inserting at the front reverses the order. The six lines left are c, lead, trail, ten, Other
    // and nul.exe, while the blank and empty values drop out.
    if (!Trim(text).empty()) expected.insert(expected.begin(), {v.first, text});
  }
  ASSERT_EQ(6u, expected.size());
  EXPECT_EQ(expected, Listed());
}

TEST_F(AllowedAppsTest, AListKeyThatCannotBeCreatedListsNothingAndRefusesAdds) {
  // A volatile key takes only volatile children: the list key cannot be made.
  std::string explorer = UsersKeyName + "\\Bob\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
  // The value makes the path up to CurrentVersion as ordinary keys, so only Policies and Explorer
  // below it are volatile.
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, explorer.substr(0, explorer.rfind("\\Policies")), "", REG_SZ, ""));
  HKEY k;
  for (const std::string &path : {explorer.substr(0, explorer.rfind('\\')), explorer}) {
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr,
                                             REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    RegCloseKey(k);
  }
  TStringList list;
  EXPECT_EQ(0, bob.GetAllowedApps(list).Count());
  EXPECT_FALSE(bob.RemoveAllowedApp("quorv.exe"));
  try {
    bob.AddAllowedApp("quorv.exe");
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException &e) {
    // The add got as far as writing value "0" before the failure, and the check that follows shows
    // the list key was never made.
    EXPECT_STREQ("Failed to set data for '0'", e.what());
  }
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ListKey()));
}

TEST_F(AllowedAppsTest, AValueThatIsNoStringStopsEveryOperationNamingIt) {
  Store({{"0", "a.exe"}, {"1", "b.exe"}, {"2", "c.exe"}});
  // Overwriting "1" keeps its place in the enumeration on both platforms, so the order stays "0",
  // "1", "2".
  ASSERT_TRUE(SetRawValue(HKEY_LOCAL_MACHINE, ListKey(), "1", REG_DWORD, std::string(4, '\1')));
  std::string before = DumpKey(HKEY_LOCAL_MACHINE, ListKey());

  TStringList list;
  EXPECT_THROW(
      {
        try {
          bob.GetAllowedApps(list);
        } catch (const ERegistryException &e) {
          EXPECT_STREQ("Invalid data type for '1'", e.what());
          throw;
        }
      },
      ERegistryException);
  // The lines read before the bad value stay, each with its entry.
  ASSERT_EQ(1, list.Count());
  EXPECT_EQ("c.exe", list[0]);
  ASSERT_NE(nullptr, dynamic_cast<TAppEntry *>(list.Objects(0)));
  EXPECT_EQ("2", static_cast<TAppEntry *>(list.Objects(0))->ValueName);
  // The entry is freed here because the list does not own it.
  delete list.Objects(0);

  EXPECT_THROW(bob.RemoveAllowedApp("c.exe"), ERegistryException); // "1" comes first
  // The search for a free number reads "1" before it writes anything.
  EXPECT_THROW(bob.AddAllowedApp("d.exe"), ERegistryException);
  // None of the three failing calls changed the key.
  EXPECT_EQ(before, DumpKey(HKEY_LOCAL_MACHINE, ListKey()));
}
} // namespace
