/*
 * Builds the fixed-size names and hashes them. Folded is Exact followed by upper-casing in place,
 * and the hash reads the whole array, not just `size` bytes.
 */
#include "short_name.h"

#include <cstring>

#include "dos_name.h"

namespace common {

bool ShortName::Exact(std::string_view name, ShortName& out) {
  if (name.size() > layout::kNameBytes) return false;
  // Clears what `out` held before: bytes left beyond a shorter name would make equal names differ
  // in == and in the hash.
  out = ShortName();
  out.size = static_cast<uint8_t>(name.size());
  for (size_t i = 0; i < name.size(); ++i) out.bytes[i] = name[i];
  return true;
}

bool ShortName::Folded(std::string_view name, ShortName& out) {
  if (!Exact(name, out)) return false;
  for (size_t i = 0; i < out.size; ++i) out.bytes[i] = static_cast<char>(platform::UpperAZ(static_cast<uint8_t>(out.bytes[i])));
  return true;
}

// The 12 bytes are zero beyond the name, so all of them can be mixed at once.
size_t ShortNameHash::operator()(const ShortName& n) const noexcept {
  uint64_t a = 0;
  uint32_t b = 0;
  std::memcpy(&a, n.bytes.data(), 8);
  std::memcpy(&b, n.bytes.data() + 8, 4);
  // `b` fills the upper 32 bits and the size the lower, so neither overwrites the other.
  uint64_t h = (a ^ (static_cast<uint64_t>(b) << 32 | n.size)) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  h = (h + b) * 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<size_t>(h);
}

}  // namespace common
