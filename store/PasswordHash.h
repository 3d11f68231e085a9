#pragma once
// The one-way form of the console password that "Mode" holds:
//   $pbkdf2-sha256$<iterations>$<salt>$<hash>$<salt>$<hash>
// PBKDF2 with HMAC-SHA256 from the platform's bcrypt.dll or, where there is
// none (Windows 95), from Sha256.h; salts from the system's random generator;
// salts (16 bytes) and hashes (32 bytes) in lower-case hex. The iteration
// count is chosen when the password is set, so that one check takes about a
// quarter second on that machine.
// The first pair is made from the whole password, the second from the
// password without its leading and trailing blanks and control characters
// (the change dialog takes the old password that way). Both are made from
// the text with a-z folded to A-Z, since the password is compared without
// regard to those letters' case.
#include <string>

// Iterations of a new hash: never fewer than the minimum; stored forms with
// more than the maximum are refused as damaged.
extern const unsigned long kMinPasswordIterations;
extern const unsigned long kMaxPasswordIterations;

// Iterations for a check of about a quarter second at this speed.
unsigned long IterationsFor(double secondsPerIteration);
// The count for this machine, timed now.
unsigned long CalibratedIterations();

// The stored form of password; empty for the empty password, which stands
// for "no password". Raises Exception when the platform cannot hash.
std::string MakePasswordHash(const std::string &password);
// The same with a given iteration count.
std::string MakePasswordHash(const std::string &password, unsigned long iterations);

// Whether stored is a well-formed hash form (anything else in "Mode" is the
// old reversible form).
bool IsPasswordHash(const std::string &stored);
// Whether stored begins as the hash form does but is not a whole one: a
// "Mode" cut short, which no password matches.
bool IsCutPasswordHash(const std::string &stored);

// Whether typed is the password of the hash form stored: its whole form, or
// with trimmed its form without leading and trailing bytes below 33. Raises
// Exception when the platform cannot hash.
bool PasswordHashMatches(const std::string &stored, const std::string &typed, bool trimmed);

// PBKDF2-HMAC-SHA256 of password and salt, length bytes: bcrypt's, or our
// own where bcrypt.dll lacks it. Raises Exception when bcrypt refuses a call.
std::string Pbkdf2Sha256(const std::string &password, const std::string &salt,
                         unsigned long iterations, size_t length);
// count bytes from the platform's random generator: bcrypt's, else the
// CryptoAPI's, else a pool of our own. Raises Exception when bcrypt fails.
std::string RandomBytes(size_t count);

// Overwrites a string that held a secret, then empties it.
void WipeString(std::string &s);
