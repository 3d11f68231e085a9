/*
 * Computes SHA-256 by collecting input in a 64-byte buffer that Add hands to Block each time it
 * fills; Finish pads the tail with the message length in bits and returns the eight state words as
 * 32 big-endian bytes. THmac prepares two hash objects already fed with the padded key and copies
 * them for each message, and OwnPbkdf2Sha256 chains those MACs block by block. Buffers that held
 * key material, round words or intermediate MACs are zeroed with SecureZeroMemory once used.
 */
#include "Sha256.h"

#include <windows.h>

#include <cstring>

namespace {
const uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Callers pass n between 2 and 25; an n of 0 would shift by 32, which C++ leaves undefined.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// SecureZeroMemory is a Windows call whose writes are kept even when the buffer is not read again
// afterwards.
void Wipe(void *p, size_t n) { SecureZeroMemory(p, n); }
} // namespace

void TSha256::Reset() {
  static const uint32_t init[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(state_, init, sizeof state_);
  used_ = 0;
  total_ = 0;
}

TSha256::~TSha256() {
  Wipe(state_, sizeof state_);
  Wipe(buffer_, sizeof buffer_);
}

void TSha256::Block(const unsigned char *p) {
  uint32_t w[64];
  // Words are read big-endian: bytes 01 02 03 04 give 0x01020304.
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 |
           uint32_t(p[4 * i + 3]);
  // The 16 block words are stretched to 64, one for each round below.
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
    uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The block's result is added onto the running state, not put in its place.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  state_[5] += f;
  state_[6] += g;
  state_[7] += h;
  Wipe(w, sizeof w);
}

void TSha256::Add(const void *data, size_t size) {
  const unsigned char *p = static_cast<const unsigned char *>(data);
  total_ += size;
  while (size > 0) {
    // Fills what room is left: with used_ 60 and 10 bytes to add, 4 complete the block, which is
    // hashed, and 6 start the next one.
    size_t n = 64 - used_;
    if (n > size) n = size;
    std::memcpy(buffer_ + used_, p, n);
    used_ += n;
    p += n;
    size -= n;
    if (used_ == 64) {
      Block(buffer_);
      used_ = 0;
    }
  }
}

std::string TSha256::Finish() {
  // The length is taken before padding, because the Add below also counts the pad bytes into
  // total_.
  uint64_t bits = total_ * 8;
  unsigned char pad[72] = {0x80};
  // The pad ends the message on a block boundary: used_ 10 gives padLen 46, so 54 bytes complete
  // one block; used_ 60 gives 60, and 68 bytes spill into a second block; used_ 56 needs all 72
  // bytes of pad.
  size_t padLen = (used_ < 56 ? 56 : 120) - used_;
  for (int i = 0; i < 8; ++i) pad[padLen + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  Add(pad, padLen + 8);
  std::string digest(32, '\0');
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<char>(state_[i] >> (24 - 8 * j));
  Reset();
  return digest;
}

std::string Sha256(const std::string &data) {
  TSha256 h;
  h.Add(data);
  return h.Finish();
}

namespace {
// HMAC with its two keyed states prepared once: PBKDF2 reuses them for every
// iteration.
class THmac {
public:
  // A key over 64 bytes is replaced by its 32-byte digest; any key is then zero-filled to 64
  // bytes.
  explicit THmac(const std::string &key) {
    unsigned char block[64] = {0};
    if (key.size() > 64) {
      std::string k = Sha256(key);
      std::memcpy(block, k.data(), k.size());
      Wipe(&k[0], k.size());
    } else {
      std::memcpy(block, key.data(), key.size());
    }
    unsigned char pad[64];
    for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x36;
    inner_.Add(pad, 64);
    for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x5c;
    outer_.Add(pad, 64);
    Wipe(block, sizeof block);
    Wipe(pad, sizeof pad);
  }
  std::string Mac(const void *data, size_t size) const {
    // Copies of the prepared states keep Mac const, so one THmac serves every call.
    TSha256 in = inner_;
    in.Add(data, size);
    std::string inner = in.Finish();
    TSha256 out = outer_;
    out.Add(inner);
    Wipe(&inner[0], inner.size());
    return out.Finish();
  }

private:
  TSha256 inner_, outer_;
};
} // namespace

std::string HmacSha256(const std::string &key, const std::string &message) {
  return THmac(key).Mac(message.data(), message.size());
}

std::string OwnPbkdf2Sha256(const std::string &password, const std::string &salt,
                            unsigned long iterations, size_t length) {
  THmac mac(password);
  std::string out;
  for (uint32_t block = 1; out.size() < length; ++block) {
    std::string first = salt;
    // The block number, counted from 1, is appended to the salt as four big-endian bytes.
    for (int i = 3; i >= 0; --i) first += static_cast<char>(block >> (8 * i));
    std::string u = mac.Mac(first.data(), first.size());
    std::string t = u;
    // An iterations of 0 or 1 both give the first MAC alone.
    for (unsigned long i = 1; i < iterations; ++i) {
      u = mac.Mac(u.data(), u.size());
      for (size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
    }
    // The last block is cut to what is still wanted: a length of 40 takes 32 bytes, then 8.
    out += t.substr(0, length - out.size() < t.size() ? length - out.size() : t.size());
    Wipe(&u[0], u.size());
    Wipe(&t[0], t.size());
  }
  return out;
}
