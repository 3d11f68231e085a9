// The console password as the policy file holds it: the old reversible
// transform, the one-way hash form, and the value "Mode".
#include "HVRegistry.h"
#include "PasswordHash.h"
#include "PasswordStore.h"
#include "Paths.h"
#include "PolicyStore.h"
#include "Sha256.h"
#include "Strings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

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

std::string Unhex(const std::string &hex) {
  std::string s;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    s += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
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

// Where the system lacks bcrypt.dll (Windows 95) our own PBKDF2 and random
// source stand in; each case runs both ways.
const std::vector<const char *> kBcryptCalls = {"BCryptOpenAlgorithmProvider",
                                                "BCryptCloseAlgorithmProvider",
                                                "BCryptDeriveKeyPBKDF2", "BCryptGenRandom"};

class HashPaths : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    if (GetParam()) seam = std::make_unique<TPretendMissing>(kBcryptCalls);
  }
  std::unique_ptr<TPretendMissing> seam;
};

TEST_P(HashPaths, DerivationMatchesThePublishedVectors) {
  struct {
    std::string password, salt;
    unsigned long iterations;
    size_t length;
    const char *hex;
  } cases[] = {
      {"password", "salt", 1, 32, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
      {"password", "salt", 2, 32, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
      {"password", "salt", 4096, 32, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "89b69d0516f829893c696226650a8687"},
      // Two blocks of output.
      {"passwd", "salt", 1, 64,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000, 64,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.password + " " + std::to_string(c.iterations));
    EXPECT_EQ(c.hex, Hex(Pbkdf2Sha256(c.password, c.salt, c.iterations, c.length)));
  }
}

TEST_P(HashPaths, RandomBytesDifferFromCallToCall) {
  // Without bcrypt: the CryptoAPI, and without that too our own pool.
  for (bool withoutCryptoApi : {false, true}) {
    SCOPED_TRACE(withoutCryptoApi);
    std::unique_ptr<TPretendMissing> noCryptoApi;
    if (GetParam() && withoutCryptoApi)
      noCryptoApi = std::make_unique<TPretendMissing>(
          std::vector<const char *>{"CryptAcquireContextA", "CryptGenRandom", "CryptReleaseContext"});
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
      std::string r = RandomBytes(16);
      EXPECT_EQ(16u, r.size());
      seen.insert(r);
    }
    EXPECT_EQ(20u, seen.size());
    EXPECT_EQ(100u, RandomBytes(100).size());
    EXPECT_EQ("", RandomBytes(0));
  }
}

TEST_P(HashPaths, TheCalibratedCountIsStoredAndUsed) {
  const std::string password = "Count Me";
  std::string form = MakePasswordHash(password);
  ASSERT_TRUE(IsPasswordHash(form));
  size_t countEnd = form.find('$', 15);
  unsigned long count = std::stoul(form.substr(15, countEnd - 15));
  EXPECT_GE(count, kMinPasswordIterations);
  EXPECT_LE(count, kMaxPasswordIterations);
  // The stored hash is the derivation with that count.
  std::string salt = Unhex(form.substr(countEnd + 1, 32));
  EXPECT_EQ(form.substr(countEnd + 34, 64), Hex(Pbkdf2Sha256(UpperCaseAZ(password), salt, count, 32)));
  EXPECT_TRUE(StoredPasswordMatches(form, password, TPasswordMatch::Whole));
  EXPECT_FALSE(StoredPasswordMatches(form, "Count Me!", TPasswordMatch::Whole));
  // A given count is stored as given.
  EXPECT_EQ(0u, MakePasswordHash(password, 20001).find("$pbkdf2-sha256$20001$"));
}

TEST_P(HashPaths, AFormStoredByAnEarlierVersionStillChecks) {
  // Made with bcrypt and the fixed count of 200,000 that earlier versions used.
  const std::string stored =
      "$pbkdf2-sha256$200000$000102030405060708090a0b0c0d0e0f$"
      "2c0f57c95230a1dcfd3fa379584dcd9d274b3a1c73d007d2951227ac4606e006$"
      "101112131415161718191a1b1c1d1e1f$"
      "c70575165211a032e54f847174eb3b165dfd5dc13680a84206d8ea1a8c153355";
  EXPECT_TRUE(StoredPasswordMatches(stored, "old form OK ", TPasswordMatch::Whole));
  EXPECT_FALSE(StoredPasswordMatches(stored, "old form OK", TPasswordMatch::Whole));
  EXPECT_TRUE(StoredPasswordMatches(stored, "old form ok", TPasswordMatch::Trimmed));
}

INSTANTIATE_TEST_SUITE_P(Paths, HashPaths, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "OwnPbkdf2" : "Bcrypt");
                         });

TEST(OwnPbkdf2, MatchesBcryptOnEveryLengthThatMatters) {
  // Passwords and salts around the 64-byte block and the 32-byte digest.
  std::mt19937 rng(12);
  for (size_t pw : {0u, 1u, 31u, 32u, 63u, 64u, 65u, 200u})
    for (size_t salt : {0u, 16u, 55u, 56u, 64u, 100u})
      for (size_t length : {1u, 32u, 33u, 96u}) {
        SCOPED_TRACE(std::to_string(pw) + "/" + std::to_string(salt) + "/" + std::to_string(length));
        std::string p = RandomText(rng, pw), s = RandomText(rng, salt);
        unsigned long iterations = 1 + rng() % 300;
        EXPECT_EQ(Hex(Pbkdf2Sha256(p, s, iterations, length)),
                  Hex(OwnPbkdf2Sha256(p, s, iterations, length)));
      }
}

TEST(OwnPbkdf2, HashAndMacMatchThePublishedVectors) {
  struct {
    std::string data;
    const char *hex;
  } digests[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // The padding's edges: 55 bytes fit one block, 56 need two.
      {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
  };
  for (auto &d : digests) EXPECT_EQ(d.hex, Hex(Sha256(d.data))) << d.data.size();
  // Fed in pieces, the same digest.
  TSha256 pieces;
  for (char c : std::string("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")) pieces.Add(&c, 1);
  EXPECT_EQ(digests[2].hex, Hex(pieces.Finish()));

  struct {
    std::string key, message;
    const char *hex;
  } macs[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (auto &m : macs) EXPECT_EQ(m.hex, Hex(HmacSha256(m.key, m.message))) << m.key.size();
}

TEST(PasswordHash, TheCountGivesAQuarterSecondCheckWithinItsBounds) {
  struct {
    double secondsPerIteration;
    unsigned long count;
  } cases[] = {
      {1e-3, kMinPasswordIterations},   // a slow machine: never below the minimum
      {12.5e-6, 20000},                 // a 1990s PC
      {1e-6, 250000},                   // a current one
      {1e-9, kMaxPasswordIterations},   // never beyond what a check accepts
      {0, kMaxPasswordIterations},      // too fast to time
  };
  for (auto &c : cases) EXPECT_EQ(c.count, IterationsFor(c.secondsPerIteration)) << c.secondsPerIteration;
  EXPECT_EQ(20000u, kMinPasswordIterations);
}

TEST(PasswordHash, TheFormIsSelfDescribingSaltedAndHoldsNoPassword) {
  const std::string password = "Sesame Open";
  DWORD start = GetTickCount();
  std::string a = MakePasswordHash(password);
  DWORD took = GetTickCount() - start;
  std::string b = MakePasswordHash(password);
  RecordProperty("MakePasswordHashMs", static_cast<int>(took));
  EXPECT_LT(took, 5000u);

  EXPECT_EQ(0u, a.find("$pbkdf2-sha256$"));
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
