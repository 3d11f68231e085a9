/*
 * Reads and writes the console password in "Mode" under Config of the loaded policy hive, and
 * checks typed passwords against it. StoredPasswordMatches sends the hash form to
 * PasswordHashMatches and decodes any other non-empty value with the keyed byte transform, whose
 * constants come from build macros. ReadStoredPassword turns an unreadable value or a cut hash
 * form into EDamagedPassword, which names the policy file. NewPasswordProblem vets a new password
 * before it is stored.
 */
#include "PasswordStore.h"

#include "HVRegistry.h"
#include "PasswordHash.h"
#include "PolicyStore.h"
#include "Strings.h"

#if !defined(QV_PASSWORD_START_KEY) || !defined(QV_PASSWORD_MULTIPLIER) || \
    !defined(QV_PASSWORD_ADDEND)
#error "The password transform's constants must be set by the build"
#endif

const uint16_t PasswordStartKey = QV_PASSWORD_START_KEY;
const uint16_t PasswordMultiplier = QV_PASSWORD_MULTIPLIER;
const uint16_t PasswordAddend = QV_PASSWORD_ADDEND;

const char kConfigKey[] = "Config";
const char kModeValue[] = "Mode";

namespace {
// The key stream follows the cipher bytes, so both directions share one loop.
void Transform(const std::string &source, uint16_t startKey, std::string &dest, bool encoding) {
  const size_t n = source.size();
  std::string out(n, '\0');
  uint16_t key = startKey;
  for (size_t i = 0; i < n; ++i) {
    // Each output byte is the input byte XOR the key's high byte.
    out[i] = static_cast<char>(static_cast<unsigned char>(source[i]) ^ (key >> 8));
    // The key advances by the cipher byte: out[i] when encoding, source[i] when decoding. Decoding
    // therefore rebuilds the same key sequence.
    unsigned cipher = static_cast<unsigned char>(encoding ? out[i] : source[i]);
    uint32_t k = (key + cipher) & 0xFFFFu; // 32 bits: the product must not overflow an int
    key = static_cast<uint16_t>((k * PasswordMultiplier + PasswordAddend) & 0xFFFFu);
  }
  // dest's old bytes are zeroed before the swap because they may hold a decoded password. out is
  // complete by then, so dest may even be the same string as source.
  if (!dest.empty()) SecureZeroMemory(&dest[0], dest.size());
  dest.swap(out);
}

// The absolute key under HKEY_LOCAL_MACHINE, since the policy file is loaded beneath HiveKeyName.
std::string ConfigPath() { return HiveKeyName + "\\" + kConfigKey; }
} // namespace

void EncodePassword(const std::string &source, uint16_t startKey, std::string &dest) {
  Transform(source, startKey, dest, true);
}

void DecodePassword(const std::string &source, uint16_t startKey, std::string &dest) {
  Transform(source, startKey, dest, false);
}

std::string ReadStoredPassword() {
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(ConfigPath(), true);
  std::string stored;
  try {
    stored = reg.ReadStringWhole(kModeValue);
  } catch (const ERegistryException &) {
    throw EDamagedPassword(Format(
        "The Quorvane password stored in \"%s\" is damaged: the value \"Mode\" that holds it is "
        "not text, or cannot be read.  No password can be checked against it.\n\nRestore the file "
        "from a backup copy.  Without one, move the file away: Quorvane then starts with no users "
        "and asks for a new password.",
        PolicyFileName.c_str()));
  }
  // Without this check, IsOldPasswordForm would take a tagged value that does not parse for the
  // old form and decode it.
  if (IsCutPasswordHash(stored)) {
    WipeString(stored);
    throw EDamagedPassword(Format(
        "The Quorvane password stored in \"%s\" is damaged: the value \"Mode\" that holds it is "
        "not a whole password form: it may have been cut short.  No password can be checked against it.\n\nRestore the file "
        "from a backup copy.  Without one, move the file away: Quorvane then starts with no users "
        "and asks for a new password.",
        PolicyFileName.c_str()));
  }
  return stored;
}

void WriteStoredPassword(const std::string &stored) {
  THVRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.OpenKey(ConfigPath(), true);
  reg.WriteString(kModeValue, stored);
}

std::string NewPasswordProblem(const std::string &password) {
  if (password.empty())
    return "The Quorvane password cannot be empty: anybody could then open Quorvane.  Please type "
           "a password.";
  // Counts bytes: a 256-byte password gives "at most 255 characters long; this one has 256".
  if (password.size() > kMaxPasswordLength)
    return Format("The Quorvane password can be at most %u characters long; this one has %u.  "
                  "Please type a shorter one.",
                  static_cast<unsigned>(kMaxPasswordLength), static_cast<unsigned>(password.size()));
  return std::string();
}

bool IsOldPasswordForm(const std::string &stored) {
  // An empty value means that no password is set, so it is not the old form.
  return !stored.empty() && !IsPasswordHash(stored);
}

bool StoredPasswordMatches(const std::string &stored, const std::string &typed,
                           TPasswordMatch how) {
  bool trimmed = how == TPasswordMatch::Trimmed;
  // With no password set, only an empty typed text matches.
  if (stored.empty()) return typed.empty();
  if (!IsOldPasswordForm(stored)) return PasswordHashMatches(stored, typed, trimmed);
  std::string password;
  DecodePassword(stored, PasswordStartKey, password);
  // For Trimmed, the decoded password is trimmed, and the untrimmed plain copy is wiped before t
  // takes its place.
  if (trimmed) {
    std::string t = Trim(password);
    WipeString(password);
    password.swap(t);
  }
  bool same = SameText(typed, password);
  // The decoded password is wiped whatever the comparison gave.
  WipeString(password);
  return same;
}
