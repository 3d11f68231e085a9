/*
 * Builds and checks the salted PBKDF2-HMAC-SHA256 form of the console password, and supplies the
 * random bytes and the timing that go into it. MakePasswordHash draws two salts from RandomBytes
 * and hashes the whole and the trimmed password through HashOf and Pbkdf2Sha256. It then joins the
 * count, salts and hashes in hex after the tag, and Parse splits that text back into a THashForm
 * for PasswordHashMatches. Every bcrypt and CryptoAPI function is looked up when it is called, so
 * a missing one sends the work to the CryptoAPI, to OwnPbkdf2Sha256 or to a hashed pool. Copies of
 * secrets made on the way are wiped with WipeString, on the exception path as well.
 */
#include "PasswordHash.h"

#include "Exceptions.h"
#include "LaterCalls.h"
#include "Sha256.h"
#include "Strings.h"

#include <windows.h>

#include <bcrypt.h>
#include <wincrypt.h>

// The floor that IterationsFor clamps to; Parse checks only the ceiling, and the two-argument
// MakePasswordHash takes any count it is given.
const unsigned long kMinPasswordIterations = 20000;
const unsigned long kMaxPasswordIterations = 10000000;

namespace {
// Every hash form starts with this tag, and IsCutPasswordHash uses the tag alone to tell a cut
// hash form from the old transform.
const char kHashTag[] = "$pbkdf2-sha256$";
const size_t kSaltBytes = 16;
const size_t kHashBytes = 32;
// Stored iteration counts beyond kMaxPasswordIterations are refused as
// damaged: checking one would keep the console busy for minutes.

const char kCryptoFailed[] =
    "The console password cannot be checked or stored: %s failed (status 0x%08lX).";

using TOpenAlgorithmProvider = NTSTATUS(WINAPI *)(BCRYPT_ALG_HANDLE *, LPCWSTR, LPCWSTR, ULONG);
using TCloseAlgorithmProvider = NTSTATUS(WINAPI *)(BCRYPT_ALG_HANDLE, ULONG);
using TDeriveKeyPBKDF2 = NTSTATUS(WINAPI *)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, PUCHAR, ULONG,
                                            ULONGLONG, PUCHAR, ULONG, ULONG);
using TGenRandom = NTSTATUS(WINAPI *)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);

// bcrypt.dll came with Windows Vista: where it (or one of its calls) is
// missing, our own implementation and random source stand in.
template <typename F> F CryptCall(const char *name) { return LaterCallAs<F>("bcrypt.dll", name); }

// An NTSTATUS with its top bit set is an error, so only a negative status raises, and the message
// gives the call's name and the status as eight hex digits.
void Check(NTSTATUS status, const char *call) {
  if (status < 0) throw Exception(Format(kCryptoFailed, call, static_cast<unsigned long>(status)));
}

// Gives two lower-case digits per byte, high nibble first: byte 0xA5 gives "a5", so the text is
// twice as long as the bytes.
std::string ToHex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

// Takes exactly 2*bytes lower-case hex digits, so "A5" or a wrong length fails. Each digit is
// shifted into out[i/2]: for "a5", out[0] goes 0 → 0x0a → 0xa5.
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

// The decoded fields of one stored form, as bytes: the salt and hash of the whole password, then
// the salt and hash of the trimmed one.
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
    // The first four fields end at a '$'; the fifth takes the rest, so an extra '$' or field lands
    // in the last hash and fails its length check.
    size_t end = i < 4 ? stored.find('$', start) : stored.size();
    if (end == std::string::npos) return false;
    fields[i] = stored.substr(start, end - start);
    start = end + 1;
  }
  const std::string &it = fields[0];
  // The count must have one to eight digits and no leading zero, so it is at least 1 and at most
  // 99999999, which cannot overflow n.
  if (it.empty() || it.size() > 8 || it[0] == '0') return false;
  unsigned long n = 0;
  for (char c : it) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned long>(c - '0');
  }
  if (n > kMaxPasswordIterations) return false;
  form.iterations = n;
  return FromHex(fields[1], kSaltBytes, form.salt) && FromHex(fields[2], kHashBytes, form.hash) &&
         FromHex(fields[3], kSaltBytes, form.trimSalt) &&
         FromHex(fields[4], kHashBytes, form.trimHash);
}

// Compares in time that does not depend on where the first difference lies.
bool SameBytes(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // The OR of all the XORs stays zero only when every pair of bytes is equal, and the loop never
  // stops early.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// The hash of the folded text; the folded copy is wiped at once.
std::string HashOf(const std::string &text, const std::string &salt, unsigned long iterations) {
  // Folding only a-z gives "secret" and "SECRET" the same hash, while every other byte still
  // counts.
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

// A check takes about this long on the machine where the password was set.
const double kCheckSeconds = 0.25;

// Returns the performance counter in seconds, or else the coarse tick count. Only the difference
// of two calls is used, so the zero point does not matter.
double Seconds() {
  LARGE_INTEGER freq, now;
  if (QueryPerformanceFrequency(&freq) && freq.QuadPart > 0 && QueryPerformanceCounter(&now))
    return static_cast<double>(now.QuadPart) / static_cast<double>(freq.QuadPart);
  return GetTickCount() / 1000.0;
}

// The CryptoAPI that Windows 95 OSR2 and Internet Explorer 3.02 bring.
bool OldCryptoRandom(std::string &bytes) {
  using TAcquire = BOOL(WINAPI *)(HCRYPTPROV *, LPCSTR, LPCSTR, DWORD, DWORD);
  using TGen = BOOL(WINAPI *)(HCRYPTPROV, DWORD, BYTE *);
  using TRelease = BOOL(WINAPI *)(HCRYPTPROV, DWORD);
  auto acquire = LaterCallAs<TAcquire>("advapi32.dll", "CryptAcquireContextA");
  auto gen = LaterCallAs<TGen>("advapi32.dll", "CryptGenRandom");
  auto release = LaterCallAs<TRelease>("advapi32.dll", "CryptReleaseContext");
  // If any of the three functions is missing, this source is skipped and RandomBytes falls back to
  // the pool.
  if (!acquire || !gen || !release) return false;
  HCRYPTPROV prov = 0;
  if (!acquire(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return false;
  // Fills the caller's buffer in place; RandomBytes returns before this for count 0, so &bytes[0]
  // exists.
  bool ok = gen(prov, static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE *>(&bytes[0])) != FALSE;
  release(prov, 0);
  return ok;
}

// Where the system has no random source at all: a hash of what changes from
// call to call and from machine to machine, chained through every call. The
// bytes serve as salts, which must differ, not stay secret.
std::string PooledRandomBytes(size_t count) {
  // pool and calls persist across calls, so each block depends on every earlier call in the
  // process.
  static std::string pool;
  static unsigned long calls = 0;
  std::string out;
  // Rounds repeat until at least count bytes are gathered, and the excess is cut off below.
  while (out.size() < count) {
    TSha256 h;
    h.Add(pool);
    ++calls;
    h.Add(&calls, sizeof calls);
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    h.Add(&counter, sizeof counter);
    DWORD ticks = GetTickCount(), pid = GetCurrentProcessId(), tid = GetCurrentThreadId();
    h.Add(&ticks, sizeof ticks);
    h.Add(&pid, sizeof pid);
    h.Add(&tid, sizeof tid);
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    h.Add(&ft, sizeof ft);
    MEMORYSTATUS mem{};
    mem.dwLength = sizeof mem;
    GlobalMemoryStatus(&mem);
    h.Add(&mem, sizeof mem);
    POINT cursor{};
    GetCursorPos(&cursor);
    h.Add(&cursor, sizeof cursor);
    const void *stack = &h;
    h.Add(&stack, sizeof stack);
    // The new pool state feeds the next round. What is handed out is a separate hash of the pool
    // with a suffix, not the state itself.
    pool = h.Finish();
    out += Sha256(pool + "out");
  }
  out.resize(count);
  return out;
}
} // namespace

void WipeString(std::string &s) {
  // SecureZeroMemory is not dropped by the optimizer the way a plain memset can be; shrink_to_fit
  // afterwards is only a request to free the buffer.
  if (!s.empty()) SecureZeroMemory(&s[0], s.size());
  s.clear();
  s.shrink_to_fit();
}

std::string RandomBytes(size_t count) {
  std::string bytes(count, '\0');
  // Count 0 returns at once, which also keeps &bytes[0] valid below.
  if (count == 0) return bytes;
  // If bcrypt's generator exists but fails, Check raises and there is no fallback; only a missing
  // function moves on to the CryptoAPI and then to the pool.
  if (auto genRandom = CryptCall<TGenRandom>("BCryptGenRandom")) {
    Check(genRandom(nullptr, reinterpret_cast<PUCHAR>(&bytes[0]), static_cast<ULONG>(count),
                    BCRYPT_USE_SYSTEM_PREFERRED_RNG),
          "BCryptGenRandom");
    return bytes;
  }
  if (OldCryptoRandom(bytes)) return bytes;
  return PooledRandomBytes(count);
}

std::string Pbkdf2Sha256(const std::string &password, const std::string &salt,
                         unsigned long iterations, size_t length) {
  auto open = CryptCall<TOpenAlgorithmProvider>("BCryptOpenAlgorithmProvider");
  auto close = CryptCall<TCloseAlgorithmProvider>("BCryptCloseAlgorithmProvider");
  auto derive = CryptCall<TDeriveKeyPBKDF2>("BCryptDeriveKeyPBKDF2");
  // All three functions must be found, or the whole derivation goes to OwnPbkdf2Sha256.
  if (!open || !close || !derive) return OwnPbkdf2Sha256(password, salt, iterations, length);
  BCRYPT_ALG_HANDLE alg = nullptr;
  // BCryptDeriveKeyPBKDF2 needs an algorithm handle opened with the HMAC flag.
  Check(open(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG),
        "BCryptOpenAlgorithmProvider");
  std::string key(length, '\0');
  // bcrypt reads the buffers without writing them; the casts only drop const.
  NTSTATUS status = derive(
      alg, reinterpret_cast<PUCHAR>(const_cast<char *>(password.data())),
      static_cast<ULONG>(password.size()), reinterpret_cast<PUCHAR>(const_cast<char *>(salt.data())),
      static_cast<ULONG>(salt.size()), iterations, reinterpret_cast<PUCHAR>(&key[0]),
      static_cast<ULONG>(length), 0);
  // The handle is closed before the status is checked, so a failed derivation still releases it.
  close(alg, 0);
  Check(status, "BCryptDeriveKeyPBKDF2");
  return key;
}

// Divides 0.25 s by the time per iteration and clamps the result: at 1 µs per iteration n is
// 250000; at 0.1 ms it is 2500, raised to 20000. A zero, negative or NaN time gives the maximum.
unsigned long IterationsFor(double secondsPerIteration) {
  if (!(secondsPerIteration > 0)) return kMaxPasswordIterations;
  double n = kCheckSeconds / secondsPerIteration;
  if (n < kMinPasswordIterations) return kMinPasswordIterations;
  if (n > kMaxPasswordIterations) return kMaxPasswordIterations;
  return static_cast<unsigned long>(n);
}

unsigned long CalibratedIterations() {
  // Doubling runs until one lasts long enough to time well (the tick count
  // of Windows 95 moves in steps of 55 ms).
  const std::string password = "calibration", salt(kSaltBytes, 'q');
  // n runs 1000, 2000, 4000 and so on until one run takes at least 62.5 ms or n reaches the
  // maximum. For example, 32000 iterations in 80 ms give 2.5 µs each, and IterationsFor returns
  // 100000.
  for (unsigned long n = 1000;; n *= 2) {
    double start = Seconds();
    Pbkdf2Sha256(password, salt, n, kHashBytes);
    double took = Seconds() - start;
    if (took >= kCheckSeconds / 4 || n >= kMaxPasswordIterations) return IterationsFor(took / n);
  }
}

std::string MakePasswordHash(const std::string &password) {
  // An empty password skips the timing run and gets the empty form from the other overload.
  return MakePasswordHash(password, password.empty() ? 0 : CalibratedIterations());
}

std::string MakePasswordHash(const std::string &password, unsigned long iterations) {
  if (password.empty()) return std::string();
  std::string trimmed = Trim(password);
  // Each of the two hashes gets its own fresh salt.
  std::string salt = RandomBytes(kSaltBytes), trimSalt = RandomBytes(kSaltBytes);
  std::string form;
  try {
    // Layout: the tag and the count, then the salt, hash, trimmed salt and trimmed hash in hex,
    // each ended by '$' except the last. Parse reads them back in this order; a count of 100000
    // begins "$pbkdf2-sha256$100000$".
    form = Format("%s%lu$", kHashTag, iterations) + ToHex(salt) + "$" +
           ToHex(HashOf(password, salt, iterations)) + "$" + ToHex(trimSalt) + "$" +
           ToHex(HashOf(trimmed, trimSalt, iterations));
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

bool IsCutPasswordHash(const std::string &stored) {
  // The old form is the transform's bytes: one that begins with the whole
  // tag is taken for the hash form.
  return stored.compare(0, sizeof kHashTag - 1, kHashTag) == 0 && !IsPasswordHash(stored);
}

bool PasswordHashMatches(const std::string &stored, const std::string &typed, bool trimmed) {
  THashForm form;
  // A stored text that Parse refuses matches nothing, not even an empty typed password.
  if (!Parse(stored, form)) return false;
  // trimmed picks the second pair of salt and hash; the first pair belongs to the whole password.
  return trimmed ? SameBytes(HashOf(typed, form.trimSalt, form.iterations), form.trimHash)
                 : SameBytes(HashOf(typed, form.salt, form.iterations), form.hash);
}
