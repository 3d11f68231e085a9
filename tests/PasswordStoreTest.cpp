// The console password as the policy file holds it: the old reversible
// transform, the one-way hash form, and the value "Mode".
#include "HVRegistry.h"
#include "PasswordHash.h"
#include "PasswordStore.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "Strings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {
std::string Hex(const std::string &bytes) {
  std::string s;
  char b[3];
  for (unsigned char c : bytes) {
    snprintf(b, sizeof b, "%02x", c);
    s += b;
  }
  return s;
}

std::string Encoded(const std::string &password, uint16_t key = PasswordStartKey) {
  std::string e;
  EncodePassword(password, key, e);
  return e;
}

std::string Decoded(const std::string &encoded, uint16_t key = PasswordStartKey) {
  std::string d;
  DecodePassword(encoded, key, d);
  return d;
}

std::string RandomText(std::mt19937 &rng, size_t n) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string s(n, '\0');
  for (char &c : s) c = static_cast<char>(byte(rng));
  return s;
}

TEST(PasswordTransform, RoundTripsEveryLengthAndByte) {
  std::mt19937 rng(5);
  for (size_t n : {0u, 1u, 2u, 7u, 255u, 256u, 257u, 300u, 1000u, 4096u}) {
    SCOPED_TRACE(n);
    for (uint16_t key : {PasswordStartKey, uint16_t(0), uint16_t(0xFFFF)}) {
      std::string password = RandomText(rng, n);
      std::string e = Encoded(password, key);
      EXPECT_EQ(n, e.size());
      EXPECT_EQ(password, Decoded(e, key));
      if (n > 4) {
        EXPECT_NE(password, e);
      }
    }
  }
  // All 256 byte values in one password.
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(all, Decoded(Encoded(all)));
  EXPECT_EQ("", Encoded(""));
}

TEST(PasswordTransform, TheKeyStreamFollowsTheCipherBytes) {
  // The first byte is only masked by the start key's high byte.
  const char high = static_cast<char>(PasswordStartKey >> 8);
  EXPECT_EQ(std::string(1, '\0'), Encoded(std::string(1, high)));
  EXPECT_EQ(std::string(1, static_cast<char>('A' ^ high)), Encoded("A"));
  // The same password always gives the same bytes; one changed character
  // changes its own byte and the bytes after it, not those before.
  EXPECT_EQ(Encoded("correct horse"), Encoded("correct horse"));
  std::string a = Encoded("correct horse battery"), b = Encoded("correct hoRse battery");
  EXPECT_EQ(a.substr(0, 10), b.substr(0, 10));
  EXPECT_NE(a[10], b[10]);
  EXPECT_NE(a.substr(11), b.substr(11));
  // Another start key, another text; decoding with the wrong key fails.
  EXPECT_NE(Encoded("correct horse"), Encoded("correct horse", PasswordStartKey ^ 0x0101));
  EXPECT_NE("correct horse", Decoded(Encoded("correct horse"), PasswordStartKey ^ 0x0101));
  // Decoding writes a fresh destination of the source's length.
  std::string d = "left over from before, much longer";
  DecodePassword(Encoded("abc"), PasswordStartKey, d);
  EXPECT_EQ("abc", d);
}

TEST(PasswordHash, PlatformDerivationMatchesKnownVectors) {
  // PBKDF2-HMAC-SHA256 test vectors (P="password", S="salt").
  EXPECT_EQ("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b",
            Hex(Pbkdf2Sha256("password", "salt", 1, 32)));
  EXPECT_EQ("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a",
            Hex(Pbkdf2Sha256("password", "salt", 4096, 32)));
  std::string r1 = RandomBytes(16), r2 = RandomBytes(16);
  EXPECT_EQ(16u, r1.size());
  EXPECT_NE(r1, r2);
}

TEST(PasswordHash, TheFormIsSelfDescribingSaltedAndHoldsNoPassword) {
  ASSERT_GE(PasswordHashIterations, 100000u);
  const std::string password = "Sesame Open";
  DWORD start = GetTickCount();
  std::string a = MakePasswordHash(password);
  DWORD took = GetTickCount() - start;
  std::string b = MakePasswordHash(password);
  RecordProperty("MakePasswordHashMs", static_cast<int>(took));
  EXPECT_LT(took, 5000u);

  EXPECT_EQ(0u, a.find("$pbkdf2-sha256$" + std::to_string(PasswordHashIterations) + "$"));
  EXPECT_EQ(std::string::npos, a.find_first_not_of("$pbkdf2-sha0123456789abcdef"));
  EXPECT_TRUE(IsPasswordHash(a));
  EXPECT_NE(a, b); // a fresh salt every time
  for (const std::string &form : {a, b}) {
    for (const std::string &secret : {password, UpperCaseAZ(password), Hex(password),
                                      Hex(UpperCaseAZ(password)), Encoded(password)})
      EXPECT_EQ(std::string::npos, form.find(secret)) << secret;
  }
  EXPECT_EQ("", MakePasswordHash("")); // the empty password is no password
}

TEST(PasswordHash, MatchesAsTheDialogsCompare) {
  struct {
    const char *set;
    const char *typed;
    bool whole, trimmed;
  } cases[] = {
      {"Secret", "Secret", true, true},
      {"Secret", "sECRET", true, true},
      {"Secret", "Secret ", false, false},
      {"Secret", "Secre", false, false},
      {"Secret ", "Secret ", true, false}, // the change dialog drops the stored blank
      {"Secret ", "secret", false, true},
      {"\t Mid dle\r\n", "\t MID DLE\r\n", true, false},
      {"\t Mid dle\r\n", "mid DLE", false, true},
      {"   ", "   ", true, false},
      {"   ", "", false, true},
      {"\xe9t\xe9", "\xe9T\xe9", true, true}, // only a-z fold
      {"\xe9t\xe9", "\xc9t\xc9", false, false},
      {"[x]", "{X}", false, false},           // nor anything beside them
  };
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.set) + " / " + c.typed);
    std::string form = MakePasswordHash(c.set);
    EXPECT_EQ(c.whole, StoredPasswordMatches(form, c.typed, TPasswordMatch::Whole));
    EXPECT_EQ(c.trimmed, StoredPasswordMatches(form, c.typed, TPasswordMatch::Trimmed));
    // The old form compares the same way.
    std::string old = Encoded(c.set);
    EXPECT_TRUE(IsOldPasswordForm(old));
    EXPECT_EQ(c.whole, StoredPasswordMatches(old, c.typed, TPasswordMatch::Whole));
    EXPECT_EQ(c.trimmed, StoredPasswordMatches(old, c.typed, TPasswordMatch::Trimmed));
  }
  // No password set: only the empty text matches.
  EXPECT_TRUE(StoredPasswordMatches("", "", TPasswordMatch::Trimmed));
  EXPECT_FALSE(StoredPasswordMatches("", " ", TPasswordMatch::Trimmed));
  EXPECT_FALSE(IsOldPasswordForm(""));
}

TEST(PasswordHash, DamagedHashFormsCountAsTheOldForm) {
  std::string good = MakePasswordHash("pw");
  ASSERT_TRUE(IsPasswordHash(good));
  size_t salt = good.find('$', 15) + 1;
  std::string cases[] = {
      good.substr(0, good.size() - 1),                  // a digit short
      good + "0",                                       // one too many
      good.substr(0, salt) + "G" + good.substr(salt + 1), // not hex
      good.substr(0, salt) + "A" + good.substr(salt + 1), // upper-case hex
      "$pbkdf2-sha256$0" + good.substr(salt - 1),        // no iterations
      "$pbkdf2-sha256$0100000" + good.substr(salt - 1),  // leading zero
      "$pbkdf2-sha256$99999999" + good.substr(salt - 1), // a count that would stall
      "$pbkdf2-sha1$200000" + good.substr(salt - 1),     // another algorithm
      good.substr(0, good.rfind('$')),                   // a field missing
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c);
    EXPECT_FALSE(IsPasswordHash(c));
    EXPECT_TRUE(IsOldPasswordForm(c));
    EXPECT_FALSE(StoredPasswordMatches(c, "pw", TPasswordMatch::Whole));
  }
  // A stored form with fewer iterations than this build uses still checks.
  std::string low = "$pbkdf2-sha256$1000" + good.substr(salt - 1);
  EXPECT_TRUE(IsPasswordHash(low));
  EXPECT_FALSE(StoredPasswordMatches(low, "pw", TPasswordMatch::Whole)); // the hash was made with more
}

class ModeValueTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitPolicyNames(TestFolder() + "Quorv.exe", WindowsDirectory());
    DeleteFileA(PolicyFileName.c_str());
  }
  void TearDown() override { UnloadPolicyFile(); }
};

TEST_F(ModeValueTest, ModeKeepsEveryByteThroughTheFile) {
  // An old-form value with zero bytes, also at its end, survives a write,
  // a close and a reload whole.
  const char high = static_cast<char>(PasswordStartKey >> 8);
  std::string password = std::string(1, high) + "x" + std::string(300, 'p');
  std::string encoded = Encoded(password);
  ASSERT_EQ('\0', encoded[0]);
  encoded += '\0';
  password = Decoded(encoded);
  ASSERT_TRUE(LoadPolicyFile());
  WriteStoredPassword(encoded);
  DWORD type;
  std::string raw;
  ASSERT_TRUE(GetRawValue(HKEY_LOCAL_MACHINE, HiveKeyName + "\\Config", "Mode", type, raw));
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  EXPECT_EQ(encoded, raw); // exactly its bytes: no terminator added
  ASSERT_TRUE(UnloadPolicyFile());
  ASSERT_TRUE(LoadPolicyFile());
  std::string back = ReadStoredPassword();
  EXPECT_EQ(encoded, back);
  EXPECT_EQ(password, Decoded(back));
  EXPECT_TRUE(StoredPasswordMatches(back, UpperCaseAZ(password), TPasswordMatch::Whole));

  // Missing "Mode" and a missing Config key read as no password.
  ASSERT_TRUE(UnloadPolicyFile());
  DeleteFileA(PolicyFileName.c_str());
  ASSERT_TRUE(LoadPolicyFile());
  EXPECT_EQ("", ReadStoredPassword());
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, HiveKeyName + "\\Config"));
}
} // namespace
