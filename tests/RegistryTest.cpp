// The registry class: value encodings, paths, zero-default integers.
#include "Exceptions.h"
#include "HVRegistry.h"
#include "Strings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {
// Deleted before and after each test, so every test starts with no such key.
const char kKey[] = "Software\\QuorvTest";

class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override { DeleteKeyTree(HKEY_CURRENT_USER, kKey); }
  void TearDown() override { DeleteKeyTree(HKEY_CURRENT_USER, kKey); }
};

// One value written raw, then read back through ReadIntegerOrZero. REG_NONE means no value is
// written, and expected is only checked when error is null.
struct IntCase {
  const char *what;
  DWORD type;
  std::string data;
  int expected;         // when no error
  const char *error;    // expected message, or nullptr
};

TEST_F(RegistryTest, ReadIntegerOrZeroTakesMissingAsZeroAndRefusesOtherTypes) {
  // The explicit lengths keep the zero bytes: seven is the little-endian DWORD 7, and four 0xff
  // bytes read as -1 once taken as a signed int.
  const std::string seven("\x07\x00\x00\x00", 4), minus("\xff\xff\xff\xff", 4);
  const IntCase cases[] = {
      {"missing", REG_NONE, "", 0, nullptr},
      {"zero bytes", REG_DWORD, "", 0, nullptr},
      {"dword 7", REG_DWORD, seven, 7, nullptr},
      {"dword -1", REG_DWORD, minus, -1, nullptr},
      {"two-character string", REG_SZ, "ab", 0, "Invalid data type for 'v'"},
      {"five-character string", REG_SZ, "abcde", 0, "Failed to get data for 'v'"},
      {"four binary bytes", REG_BINARY, seven, 0, "Invalid data type for 'v'"},
  };
  for (const IntCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case clears the key, so the missing case does not see the value left by the one before.
    DeleteKeyTree(HKEY_CURRENT_USER, kKey);
    if (c.type != REG_NONE) {
      ASSERT_TRUE(SetRawValue(HKEY_CURRENT_USER, kKey, "v", c.type, c.data));
    }
    THVRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // Opening with creation leaves the key present even when no value was written.
    reg.OpenKey(kKey, true);
    if (c.error) {
      // Caught by hand rather than with EXPECT_THROW so the message text can be compared.
      try {
        reg.ReadIntegerOrZero("v");
        ADD_FAILURE() << "no exception";
      } catch (const ERegistryException &e) {
        EXPECT_STREQ(c.error, e.what());
      }
    } else {
      EXPECT_EQ(c.expected, reg.ReadIntegerOrZero("v"));
    }
  }
}

TEST_F(RegistryTest, StringsAreStoredWithExactlyTheirBytes) {
  // Includes an empty string, a 300-character one and bytes above 0x7F; each is written, read raw,
  // then read back.
  const std::string values[] = {"", "abc", "x", std::string(300, 'q'), "\xe9t\xe9"};
  for (const std::string &v : values) {
    SCOPED_TRACE(v);
    {
      THVRegistry reg;
      reg.SetRootKey(HKEY_CURRENT_USER);
      reg.OpenKey(kKey, true);
      reg.WriteString("s", v);
    }
    DWORD type;
    std::string data;
    ASSERT_TRUE(GetRawValue(HKEY_CURRENT_USER, kKey, "s", type, data));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(v, data);
    THVRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(kKey, true);
    EXPECT_EQ(v, reg.ReadString("s"));
  }
}

TEST_F(RegistryTest, ReadStringEndsAtTheFirstNulButReadWholeKeepsEveryByte) {
  // nul has a NUL inside its data and term has one at its end. ReadString stops at either, while
  // ReadStringWhole keeps all five bytes of nul.
  ASSERT_TRUE(SetRawValue(HKEY_CURRENT_USER, kKey, "nul", REG_SZ, std::string("ab\0cd", 5)));
  ASSERT_TRUE(SetRawValue(HKEY_CURRENT_USER, kKey, "term", REG_SZ, std::string("xyz\0", 4)));
  ASSERT_TRUE(SetRawValue(HKEY_CURRENT_USER, kKey, "exp", REG_EXPAND_SZ, "%WINDIR%"));
  ASSERT_TRUE(SetRawValue(HKEY_CURRENT_USER, kKey, "dw", REG_DWORD, std::string(4, '\1')));
  THVRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  reg.OpenKey(kKey, true);
  EXPECT_EQ("ab", reg.ReadString("nul"));
  EXPECT_EQ(std::string("ab\0cd", 5), reg.ReadStringWhole("nul"));
  EXPECT_EQ("xyz", reg.ReadString("term"));
  EXPECT_EQ("%WINDIR%", reg.ReadString("exp"));
  EXPECT_EQ("", reg.ReadString("missing"));
  // A missing value gives an empty string, but a value of another type throws.
  EXPECT_THROW(reg.ReadString("dw"), ERegistryException);
}

TEST_F(RegistryTest, PathsAreRelativeToTheOpenKeyUnlessTheyBeginWithABackslash) {
  THVRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(std::string("\\") + kKey + "\\A", true));
  ASSERT_TRUE(reg.OpenKey("B", true)); // below A
  reg.WriteInteger("n", 1);
  // The leading backslash starts again from the root, so C ends up beside A, not below B.
  ASSERT_TRUE(reg.OpenKey(std::string("\\") + kKey + "\\C", true)); // from the root
  reg.CloseKey();
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::string(kKey) + "\\A\\B"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::string(kKey) + "\\C"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::string(kKey) + "\\A\\B\\C"));
  // An open without creation of a missing key keeps the open key.
  ASSERT_TRUE(reg.OpenKey(std::string(kKey) + "\\A", false));
  EXPECT_FALSE(reg.OpenKey("Missing", false));
  EXPECT_EQ(std::string(kKey) + "\\A", reg.CurrentPath());
}

TEST_F(RegistryTest, WritesWithoutAnOpenKeyRaiseAndReadsGiveDefaults) {
  THVRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  try {
    reg.WriteString("Name", "x");
    ADD_FAILURE() << "no exception";
  } catch (const ERegistryException &e) {
    EXPECT_STREQ("Failed to set data for 'Name'", e.what());
  }
  EXPECT_THROW(reg.WriteInteger("n", 1), ERegistryException);
  EXPECT_EQ("", reg.ReadString("x"));
  EXPECT_EQ(0, reg.ReadIntegerOrZero("x"));
  EXPECT_EQ(-1, reg.GetDataSize("x"));
}

TEST_F(RegistryTest, DeleteKeyTakesEverythingBelowAndRefusesAnEmptyName) {
  ASSERT_TRUE(SetRawValue(HKEY_CURRENT_USER, std::string(kKey) + "\\a\\b\\c", "v", REG_SZ, "1"));
  ASSERT_TRUE(SetRawValue(HKEY_CURRENT_USER, std::string(kKey) + "\\a\\d", "v", REG_SZ, "1"));
  THVRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  // An empty name, and one ending in a backslash, are refused and leave kKey in place.
  EXPECT_FALSE(reg.DeleteKey(""));
  EXPECT_FALSE(reg.DeleteKey(std::string(kKey) + "\\"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kKey));
  // Deleting a removes both a\b\c and a\d beneath it, while kKey stays.
  EXPECT_TRUE(reg.DeleteKey(std::string(kKey) + "\\a"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::string(kKey) + "\\a"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kKey));
}
} // namespace
