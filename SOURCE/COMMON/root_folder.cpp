#include "root_folder.h"

#include <cstddef>

namespace common {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Past the names of a path from `i` on, "." and ".." resolved: how many
// names are left.
long NamesLeft(std::string_view path, size_t i) {
  long depth = 0;
  while (i < path.size()) {
    while (i < path.size() && IsSeparator(path[i])) ++i;
    const size_t begin = i;
    while (i < path.size() && !IsSeparator(path[i])) ++i;
    const std::string_view name = path.substr(begin, i - begin);
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (depth > 0) --depth;  // the root's parent is the root
    } else {
      ++depth;
    }
  }
  return depth;
}

// Past the server and the share of "\\server\share"; npos when either is missing.
size_t PastShare(std::string_view path) {
  size_t i = 2;
  for (int names = 0; names < 2; ++names) {
    while (i < path.size() && IsSeparator(path[i])) ++i;
    if (i == path.size()) return std::string_view::npos;
    while (i < path.size() && !IsSeparator(path[i])) ++i;
  }
  return i;
}

}  // namespace

bool IsRootFolder(std::string_view path) {
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    if (path.size() == 2 || !IsSeparator(path[2])) return false;  // relative to the drive's current folder
    return NamesLeft(path, 2) == 0;
  }
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    // "\\server\share": the root of a Windows share.
    const size_t past = PastShare(path);
    return past != std::string_view::npos && NamesLeft(path, past) == 0;
  }
  if (path.empty() || !IsSeparator(path[0])) return false;  // relative: not known here
  return NamesLeft(path, 0) == 0;
}

}  // namespace common
