#pragma once
// SHA-256, HMAC-SHA256 and PBKDF2-HMAC-SHA256 of our own, for systems whose
// cryptography library lacks them (Windows 95 has no bcrypt.dll).
#include <cstdint>
#include <string>

class TSha256 {
public:
  TSha256() { Reset(); }
  void Reset();
  void Add(const void *data, size_t size);
  void Add(const std::string &s) { Add(s.data(), s.size()); }
  // The 32-byte digest; the object is reset afterwards.
  std::string Finish();
  ~TSha256();

private:
  void Block(const unsigned char *p);
  uint32_t state_[8];
  unsigned char buffer_[64];
  size_t used_;
  uint64_t total_;
};

std::string Sha256(const std::string &data);
std::string HmacSha256(const std::string &key, const std::string &message);
std::string OwnPbkdf2Sha256(const std::string &password, const std::string &salt,
                            unsigned long iterations, size_t length);
