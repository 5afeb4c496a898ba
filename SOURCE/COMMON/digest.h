// A 64-bit digest of a stream of bytes, to tell whether a file still begins
// with the bytes that were read from it. Not a secret-keeping hash: whoever
// can write the list can do worse than fool it. Fed in pieces of any size,
// it gives the same value as in one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>

namespace common {

class Digest {
 public:
  void Update(const uint8_t* data, size_t n) {
    if (n == 0) return;
    if (held_ > 0) {
      const size_t take = n < kStripe - held_ ? n : kStripe - held_;
      std::memcpy(pending_ + held_, data, take);
      held_ += take;
      data += take;
      n -= take;
      if (held_ < kStripe) return;
      Stripe(pending_);
      held_ = 0;
    }
    while (n >= kStripe) {
      Stripe(data);
      data += kStripe;
      n -= kStripe;
    }
    std::memcpy(pending_, data, n);
    held_ = n;
  }

  uint64_t Value() const {
    uint64_t h = Mix(lanes_[0]) ^ Rotate(Mix(lanes_[1]), 17) ^ Rotate(Mix(lanes_[2]), 31) ^ Rotate(Mix(lanes_[3]), 47);
    h ^= total_ + held_;
    for (size_t i = 0; i < held_; ++i) h = (h ^ pending_[i]) * kPrime;
    return Mix(h);
  }

 private:
  static constexpr size_t kStripe = 32;
  static constexpr uint64_t kPrime = 0x100000001B3ull;

  static uint64_t Rotate(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
  static uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
  }
  void Stripe(const uint8_t* p) {
    for (int k = 0; k < 4; ++k) {
      uint64_t w;
      std::memcpy(&w, p + 8 * k, 8);
      lanes_[k] = Rotate(lanes_[k] + w * 0xC2B2AE3D27D4EB4Full, 31) * 0x9E3779B185EBCA87ull;
    }
    total_ += kStripe;
  }

  uint64_t lanes_[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull};
  uint64_t total_ = 0;
  uint8_t pending_[kStripe] = {};
  size_t held_ = 0;
};

}  // namespace common

#include <vector>

#include "parallel.h"

namespace common {

// The digest of a whole list: a digest of each block of kDigestBlock bytes,
// combined in order, so that the blocks can be taken on several threads.
inline constexpr size_t kDigestBlock = 1 << 20;

inline uint64_t CombineBlockDigests(const std::vector<uint64_t>& blocks, uint64_t size) {
  Digest all;
  for (uint64_t d : blocks) all.Update(reinterpret_cast<const uint8_t*>(&d), sizeof d);
  all.Update(reinterpret_cast<const uint8_t*>(&size), sizeof size);
  return all.Value();
}

inline uint64_t BlockDigestOf(const uint8_t* data, size_t n) {
  Digest d;
  d.Update(data, n);
  return d.Value();
}

inline uint64_t ListDigest(const uint8_t* data, uint64_t size, WorkPool* pool) {
  const size_t blocks = static_cast<size_t>((size + kDigestBlock - 1) / kDigestBlock);
  std::vector<uint64_t> digests(blocks);
  const size_t perPart = 16;  // blocks of one task
  ForEachPart(pool, (blocks + perPart - 1) / perPart, [&](size_t part) {
    for (size_t b = part * perPart; b < blocks && b < (part + 1) * perPart; ++b) {
      const uint64_t at = static_cast<uint64_t>(b) * kDigestBlock;
      digests[b] = BlockDigestOf(data + at, static_cast<size_t>(std::min<uint64_t>(kDigestBlock, size - at)));
    }
  });
  return CombineBlockDigests(digests, size);
}

}  // namespace common
