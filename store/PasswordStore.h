#pragma once
// The console password in the policy file: value "Mode" of the key Config.
// "Mode" holds the one-way hash form of PasswordHash.h; empty or missing
// means that no password is set. A "Mode" in any other form was written by
// an earlier version as the reversible byte transform below: it is checked
// by decoding and replaced by the hash form at the first successful entry.
#include "Exceptions.h"

#include <cstdint>
#include <string>

// The transform's three constants are settings of the build.
extern const uint16_t PasswordStartKey;
extern const uint16_t PasswordMultiplier;
extern const uint16_t PasswordAddend;

// The keyed byte transform of the old form and its inverse; dest always
// gets source's length. Pure: they touch nothing but their arguments.
void EncodePassword(const std::string &source, uint16_t startKey, std::string &dest);
void DecodePassword(const std::string &source, uint16_t startKey, std::string &dest);

// Key and value of the stored password, relative to the policy file's root.
extern const char kConfigKey[];
extern const char kModeValue[];

// A "Mode" that is no string, or cannot be read: no password can be checked
// against it. The message says so in plain words, names the file and what to do.
class EDamagedPassword : public Exception {
public:
  using Exception::Exception;
};

// Every byte of "Mode" in the open policy file (HiveKeyName\Config, created
// when missing). Raises EDamagedPassword for a value of another type or one
// that cannot be read.
std::string ReadStoredPassword();
// Writes "Mode" (REG_SZ, exactly these bytes). Raises ERegistryException.
void WriteStoredPassword(const std::string &stored);

// How a typed password is held against the stored one. Either way the
// letters a-z match without regard to case and every other byte exactly.
enum class TPasswordMatch {
  Whole,  // the password as it was set (start-up)
  Trimmed // the password without leading and trailing bytes below 33 (change dialog)
};
// Raises Exception when the platform cannot hash.
bool StoredPasswordMatches(const std::string &stored, const std::string &typed, TPasswordMatch how);
bool IsOldPasswordForm(const std::string &stored);

// The longest console password that may be set, in characters.
const size_t kMaxPasswordLength = 255;
// Why password cannot become the console password, or empty when it can: an
// empty one would leave the console open to anybody (every user may run it),
// and checking a very long one would hold up every start.
std::string NewPasswordProblem(const std::string &password);
