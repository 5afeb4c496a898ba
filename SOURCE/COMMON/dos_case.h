// Letter case as DOS sees it: only a to z and A to Z, never a locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bbs {

inline uint8_t UpperAZ(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 0x20) : c; }
inline uint8_t LowerAZ(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 0x20) : c; }

inline void UpperCaseAZ(std::string& s) {
  for (char& c : s) c = static_cast<char>(UpperAZ(static_cast<uint8_t>(c)));
}

inline bool EqualIgnoringCaseAZ(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAZ(static_cast<uint8_t>(a[i])) != UpperAZ(static_cast<uint8_t>(b[i]))) return false;
  return true;
}

}  // namespace bbs
