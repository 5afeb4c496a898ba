// A file name as an entry line holds it: at most 12 bytes. Kept inline, so
// that a million names cost no allocation each; the folded form is the key by
// which DOS tells names apart (a to z without regard to case, every other
// byte as it is).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "entry_layout.h"

namespace common {

struct ShortName {
  uint8_t size = 0;
  std::array<char, layout::kNameBytes> bytes{};  // zero beyond `size`, so that == compares names

  // False when `name` is longer than 12 bytes: no entry line can hold it.
  static bool Exact(std::string_view name, ShortName& out);
  static bool Folded(std::string_view name, ShortName& out);

  std::string_view view() const { return std::string_view(bytes.data(), size); }
  bool operator==(const ShortName&) const = default;
};

struct ShortNameHash {
  size_t operator()(const ShortName& n) const noexcept;
};

}  // namespace common
