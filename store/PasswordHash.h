#pragma once
// The one-way form of the console password that "Mode" holds:
//   $pbkdf2-sha256$<iterations>$<salt>$<hash>$<salt>$<hash>
// PBKDF2 with HMAC-SHA256 from the platform's bcrypt.dll, salts from its
// random generator, salts (16 bytes) and hashes (32 bytes) in lower-case hex.
// The first pair is made from the whole password, the second from the
// password without its leading and trailing blanks and control characters
// (the change dialog takes the old password that way). Both are made from
// the text with a-z folded to A-Z, since the password is compared without
// regard to those letters' case.
#include <string>

// Iterations of a hash made now (a setting of the build).
extern const unsigned long PasswordHashIterations;

// The stored form of password; empty for the empty password, which stands
// for "no password". Raises Exception when the platform cannot hash.
std::string MakePasswordHash(const std::string &password);

// Whether stored is a well-formed hash form (anything else in "Mode" is the
// old reversible form).
bool IsPasswordHash(const std::string &stored);

// Whether typed is the password of the hash form stored: its whole form, or
// with trimmed its form without leading and trailing bytes below 33. Raises
// Exception when the platform cannot hash.
bool PasswordHashMatches(const std::string &stored, const std::string &typed, bool trimmed);

// PBKDF2-HMAC-SHA256 of password and salt, length bytes. Raises Exception
// when bcrypt.dll lacks a call or refuses one.
std::string Pbkdf2Sha256(const std::string &password, const std::string &salt,
                         unsigned long iterations, size_t length);
// count bytes from the platform's random generator; raises Exception on failure.
std::string RandomBytes(size_t count);

// Overwrites a string that held a secret, then empties it.
void WipeString(std::string &s);
