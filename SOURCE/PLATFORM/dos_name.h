// DOS names and paths, the same on every host: letter case is a to z only
// (never a locale), "\" and "/" both separate names. Every file system of ours
// matches the names of a folder by these rules: the exact spelling first,
// then the one name that equals it without regard to the case of a to z; two
// or more such names and none exact is "more than one file matches".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

inline uint8_t UpperAZ(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 0x20) : c; }

inline void UpperCaseAZ(std::string& s) {
  for (char& c : s) c = static_cast<char>(UpperAZ(static_cast<uint8_t>(c)));
}

inline std::string UpperCasedAZ(std::string_view s) {
  std::string out(s);
  UpperCaseAZ(out);
  return out;
}

inline bool EqualIgnoringCaseAZ(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAZ(static_cast<uint8_t>(a[i])) != UpperAZ(static_cast<uint8_t>(b[i]))) return false;
  return true;
}

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The names of a path, without empty ones: "A\\B//C\\" gives A, B, C.
inline std::vector<std::string_view> SplitNames(std::string_view path) {
  std::vector<std::string_view> names;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && IsSeparator(path[i])) ++i;
    size_t j = i;
    while (j < path.size() && !IsSeparator(path[j])) ++j;
    if (j > i) names.push_back(path.substr(i, j - i));
    i = j;
  }
  return names;
}

// The last name of a path as [begin, end) offsets; empty when it has none.
inline std::pair<size_t, size_t> LastName(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && IsSeparator(path[end - 1])) --end;
  size_t begin = end;
  while (begin > 0 && !IsSeparator(path[begin - 1])) --begin;
  return {begin, end};
}

}  // namespace platform
