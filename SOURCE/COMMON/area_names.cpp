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

AreaNames NamesSpeltLike(dos::Folder& folder) {
  AreaNames names{kListName, kBackupName, kTempName};
  std::string onDisk;
  if (!folder.Find(kListName, onDisk).ok()) return names;
  names.list = onDisk;
  if (onDisk == LowerCased(kListName)) {
    names.backup = LowerCased(kBackupName);
    names.temp = LowerCased(kTempName);
  }
  return names;
}

}  // namespace bbs
