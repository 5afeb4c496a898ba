/*
 * Builds an area's paths from its configuration line: AreaDirectory trims and checks it, then
 * AreaPathsOf appends the three names and upper-cases the results.
 */
#include "area_path.h"

#include "dos_name.h"

namespace common {

bool AreaDirectory(std::string_view areaLine, std::string& directory) {
  // The line is a C string in the original format: a NUL ends it.
  const size_t nul = areaLine.find('\0');
  if (nul != std::string_view::npos) areaLine = areaLine.substr(0, nul);
  if (!areaLine.empty() && areaLine.back() == '\n') areaLine.remove_suffix(1);
  directory.assign(areaLine);
  // An empty line becomes a lone backslash, not a failure.
  if (directory.empty() || directory.back() != '\\') directory.push_back('\\');
  // The added backslash counts: 138 characters without one give 139 and pass, 139 give 140 and
  // fail.
  return directory.size() <= kMaxAreaDirectory;
}

std::string AreaFilePath(const std::string& directory, const char* name) {
  // No separator is put in, so directory must already end in one.
  std::string path = directory + name;
  platform::UpperCaseAZ(path);
  return path;
}

AreaPaths AreaPathsOf(const std::string& directory) {
  AreaPaths paths;
  paths.directory = platform::UpperCasedAZ(directory);
  paths.list = AreaFilePath(directory, kListName);
  paths.backup = AreaFilePath(directory, kBackupName);
  paths.temp = AreaFilePath(directory, kTempName);
  return paths;
}

bool MakeAreaPaths(std::string_view areaLine, AreaPaths& paths) {
  std::string directory;
  // On false, paths is left as it was.
  if (!AreaDirectory(areaLine, directory)) return false;
  paths = AreaPathsOf(directory);
  return true;
}

}  // namespace common
