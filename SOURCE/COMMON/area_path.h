// The rule that turns an area line of the configuration file into the paths
// of that area's files. Every program uses this one rule.
#pragma once

#include <string>
#include <string_view>

#include "config_bounds.h"

namespace common {

inline constexpr const char* kListName = "SFFILES.BBS";
inline constexpr const char* kBackupName = "SFFILES.TDL";
inline constexpr const char* kTempName = "00000001.TMP";

// The area directory: the line without its line feed (and without anything
// from a NUL byte on), ending in a backslash. False when it is longer than
// kMaxAreaDirectory bytes.
bool AreaDirectory(std::string_view areaLine, std::string& directory);

// directory + name, upper-cased (a to z only).
std::string AreaFilePath(const std::string& directory, const char* name);

// The paths of one area as the system builds them and shows them: the
// directory and the three files, upper-cased.
struct AreaPaths {
  std::string directory;
  std::string list;
  std::string backup;
  std::string temp;
};
bool MakeAreaPaths(std::string_view areaLine, AreaPaths& paths);
AreaPaths AreaPathsOf(const std::string& directory);

}  // namespace common
