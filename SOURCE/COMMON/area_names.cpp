/*
 * Finds how the list is spelt on disk and fits the backup and temporary names to it.
 */
#include "area_names.h"

#include "area_path.h"

namespace common {
namespace {

std::string LowerCased(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return name;
}

}  // namespace

platform::Status NamesSpeltLike(platform::Folder& folder, AreaNames& names) {
  names = AreaNames{kListName, kBackupName, kTempName};
  std::string onDisk;
  const platform::Status found = folder.Find(kListName, onDisk);
  // On any failure names already holds the defaults, so a caller may go on after Ambiguous.
  if (!found.ok()) return found.failure() == platform::Failure::NotFound ? platform::Status() : found;
  names.list = onDisk;
  // Only an all lower-case list counts: "Sffiles.Bbs" leaves the other two names in upper case.
  if (onDisk == LowerCased(kListName)) {
    names.backup = LowerCased(kBackupName);
    names.temp = LowerCased(kTempName);
  }
  return platform::Status();
}

}  // namespace common
