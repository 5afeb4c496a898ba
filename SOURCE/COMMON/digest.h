// A 64-bit digest of a list, to tell whether a file still begins with the
// bytes that were read from it: XXH3 of each block of kDigestBlock bytes,
// combined in order, so that the blocks can be taken on several threads (and
// each right after its read, while it is in the cache). Not a secret-keeping
// hash: whoever can write the list can do worse than fool it. Only ever
// compared within one run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Header-only, so that every build (the Windows one too) has it without a library.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include "tuning.h"

namespace common {

using tuning::kDigestBlock;

inline uint64_t BlockDigestOf(const uint8_t* data, size_t n) { return XXH3_64bits(data, n); }

// The digest of a list of `size` bytes from those of its blocks, in order.
inline uint64_t CombineBlockDigests(const std::vector<uint64_t>& blocks, uint64_t size) {
  XXH3_state_t state;
  XXH3_64bits_reset(&state);
  XXH3_64bits_update(&state, blocks.data(), blocks.size() * sizeof(uint64_t));
  XXH3_64bits_update(&state, &size, sizeof size);
  return XXH3_64bits_digest(&state);
}

inline size_t DigestBlocksOf(uint64_t size) { return static_cast<size_t>((size + kDigestBlock - 1) / kDigestBlock); }

}  // namespace common
