#include "PasswordHash.h"

#include "Exceptions.h"
#include "Strings.h"

#include <windows.h>

#include <bcrypt.h>

#ifndef QV_PASSWORD_ITERATIONS
#error "QV_PASSWORD_ITERATIONS must be set by the build"
#endif
static_assert(QV_PASSWORD_ITERATIONS >= 100000, "too few PBKDF2 iterations for a password hash");

const unsigned long PasswordHashIterations = QV_PASSWORD_ITERATIONS;

namespace {
const char kHashTag[] = "$pbkdf2-sha256$";
const size_t kSaltBytes = 16;
const size_t kHashBytes = 32;
// Stored iteration counts beyond this are refused as damaged: checking one
// would keep the console busy for minutes.
const unsigned long kMaxIterations = 10000000;

const char kNoCrypto[] =
    "The console password cannot be checked or stored: this system's cryptography library "
    "(bcrypt.dll) lacks %s.";
const char kCryptoFailed[] =
    "The console password cannot be checked or stored: %s failed (status 0x%08lX).";

using TOpenAlgorithmProvider = NTSTATUS(WINAPI *)(BCRYPT_ALG_HANDLE *, LPCWSTR, LPCWSTR, ULONG);
using TCloseAlgorithmProvider = NTSTATUS(WINAPI *)(BCRYPT_ALG_HANDLE, ULONG);
using TDeriveKeyPBKDF2 = NTSTATUS(WINAPI *)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, PUCHAR, ULONG,
                                            ULONGLONG, PUCHAR, ULONG, ULONG);
using TGenRandom = NTSTATUS(WINAPI *)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);

// The calls are looked up at run time, so that a system without them gets a
// plain message instead of a program that does not start.
FARPROC CryptCall(const char *name) {
  static HMODULE dll = LoadLibraryA("bcrypt.dll");
  FARPROC f = dll ? GetProcAddress(dll, name) : nullptr;
  if (!f) throw Exception(Format(kNoCrypto, name));
  return f;
}

void Check(NTSTATUS status, const char *call) {
  if (status < 0) throw Exception(Format(kCryptoFailed, call, static_cast<unsigned long>(status)));
}

std::string ToHex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

bool FromHex(const std::string &hex, size_t bytes, std::string &out) {
  if (hex.size() != 2 * bytes) return false;
  out.assign(bytes, '\0');
  for (size_t i = 0; i < hex.size(); ++i) {
    char c = hex[i];
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (v < 0) return false;
    out[i / 2] = static_cast<char>(out[i / 2] << 4 | v);
  }
  return true;
}

struct THashForm {
  unsigned long iterations = 0;
  std::string salt, hash, trimSalt, trimHash;
};

bool Parse(const std::string &stored, THashForm &form) {
  const size_t tagLen = sizeof kHashTag - 1;
  if (stored.compare(0, tagLen, kHashTag) != 0) return false;
  std::string fields[5];
  size_t start = tagLen;
  for (int i = 0; i < 5; ++i) {
    size_t end = i < 4 ? stored.find('$', start) : stored.size();
    if (end == std::string::npos) return false;
    fields[i] = stored.substr(start, end - start);
    start = end + 1;
  }
  const std::string &it = fields[0];
  if (it.empty() || it.size() > 8 || it[0] == '0') return false;
  unsigned long n = 0;
  for (char c : it) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned long>(c - '0');
  }
  if (n > kMaxIterations) return false;
  form.iterations = n;
  return FromHex(fields[1], kSaltBytes, form.salt) && FromHex(fields[2], kHashBytes, form.hash) &&
         FromHex(fields[3], kSaltBytes, form.trimSalt) &&
         FromHex(fields[4], kHashBytes, form.trimHash);
}

// Compares in time that does not depend on where the first difference lies.
bool SameBytes(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// The hash of the folded text; the folded copy is wiped at once.
std::string HashOf(const std::string &text, const std::string &salt, unsigned long iterations) {
  std::string folded = UpperCaseAZ(text);
  std::string hash;
  try {
    hash = Pbkdf2Sha256(folded, salt, iterations, kHashBytes);
  } catch (...) {
    WipeString(folded);
    throw;
  }
  WipeString(folded);
  return hash;
}
} // namespace

void WipeString(std::string &s) {
  if (!s.empty()) SecureZeroMemory(&s[0], s.size());
  s.clear();
  s.shrink_to_fit();
}

std::string RandomBytes(size_t count) {
  auto genRandom = reinterpret_cast<TGenRandom>(CryptCall("BCryptGenRandom"));
  std::string bytes(count, '\0');
  Check(genRandom(nullptr, reinterpret_cast<PUCHAR>(&bytes[0]), static_cast<ULONG>(count),
                  BCRYPT_USE_SYSTEM_PREFERRED_RNG),
        "BCryptGenRandom");
  return bytes;
}

std::string Pbkdf2Sha256(const std::string &password, const std::string &salt,
                         unsigned long iterations, size_t length) {
  auto open = reinterpret_cast<TOpenAlgorithmProvider>(CryptCall("BCryptOpenAlgorithmProvider"));
  auto close = reinterpret_cast<TCloseAlgorithmProvider>(CryptCall("BCryptCloseAlgorithmProvider"));
  auto derive = reinterpret_cast<TDeriveKeyPBKDF2>(CryptCall("BCryptDeriveKeyPBKDF2"));
  BCRYPT_ALG_HANDLE alg = nullptr;
  Check(open(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG),
        "BCryptOpenAlgorithmProvider");
  std::string key(length, '\0');
  // bcrypt reads the buffers without writing them; the casts only drop const.
  NTSTATUS status = derive(
      alg, reinterpret_cast<PUCHAR>(const_cast<char *>(password.data())),
      static_cast<ULONG>(password.size()), reinterpret_cast<PUCHAR>(const_cast<char *>(salt.data())),
      static_cast<ULONG>(salt.size()), iterations, reinterpret_cast<PUCHAR>(&key[0]),
      static_cast<ULONG>(length), 0);
  close(alg, 0);
  Check(status, "BCryptDeriveKeyPBKDF2");
  return key;
}

std::string MakePasswordHash(const std::string &password) {
  if (password.empty()) return std::string();
  std::string trimmed = Trim(password);
  std::string salt = RandomBytes(kSaltBytes), trimSalt = RandomBytes(kSaltBytes);
  std::string form;
  try {
    form = Format("%s%lu$", kHashTag, PasswordHashIterations) + ToHex(salt) + "$" +
           ToHex(HashOf(password, salt, PasswordHashIterations)) + "$" + ToHex(trimSalt) + "$" +
           ToHex(HashOf(trimmed, trimSalt, PasswordHashIterations));
  } catch (...) {
    WipeString(trimmed);
    throw;
  }
  WipeString(trimmed);
  return form;
}

bool IsPasswordHash(const std::string &stored) {
  THashForm form;
  return Parse(stored, form);
}

bool PasswordHashMatches(const std::string &stored, const std::string &typed, bool trimmed) {
  THashForm form;
  if (!Parse(stored, form)) return false;
  return trimmed ? SameBytes(HashOf(typed, form.trimSalt, form.iterations), form.trimHash)
                 : SameBytes(HashOf(typed, form.salt, form.iterations), form.hash);
}
