/*
 * Finds how the list is spelt on disk and derives the spelling of the backup and temporary names
 * from it.
 */
#include "area_names.h"

#include "area_path.h"

namespace bbs {
namespace {

std::string LowerCased(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return name;
}

}  // namespace

dos::Status NamesSpeltLike(dos::Folder& folder, AreaNames& names) {
  names = AreaNames{kListName, kBackupName, kTempName};
  std::string onDisk;
  const dos::Status found = folder.Find(kListName, onDisk);
  if (!found.ok()) return found.failure() == dos::Failure::NotFound ? dos::Status() : found;
  names.list = onDisk;
  // Only an all-lower-case list changes the other two: with "Sffiles.bbs" they stay in upper case.
  if (onDisk == LowerCased(kListName)) {
    names.backup = LowerCased(kBackupName);
    names.temp = LowerCased(kTempName);
  }
  return dos::Status();
}

}  // namespace bbs
