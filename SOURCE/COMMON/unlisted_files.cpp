/*
 * Folds the listed names into a hash set, then passes once over the folder and keeps each file
 * whose folded name is not in it.
 */
#include "unlisted_files.h"

#include <algorithm>
#include <memory_resource>
#include <unordered_set>

#include "area_path.h"
#include "dos_name.h"
#include "short_name.h"

namespace common {

bool IsDescriptionFile(std::string_view name) {
  for (const char* own : {"FILE_ID.DIZ", "DESC.SDI", "FILES.BBS", "DESCRIPT.ION"})
    if (platform::EqualIgnoringCaseAZ(name, own)) return true;
  return false;
}

bool IsListToolFile(std::string_view name) {
  for (const char* own : {kListName, kBackupName, kTempName})
    if (platform::EqualIgnoringCaseAZ(name, own)) return true;
  return false;
}

std::vector<std::string_view> UnlistedFiles(const AreaList& list, const std::vector<platform::DirEntry>& folder) {
  // Declared before the set, so it is destroyed after the nodes that live in it.
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::unordered_set<ShortName, ShortNameHash> listed(&arena);
  // Duplicate names only make this too large; a rehash would strand the old buckets in the arena
  // until return.
  listed.reserve(list.named.size());
  for (const ListedName& n : list.named) {
    ShortName key;
    ShortName::Folded(n.name, key);  // a name field holds at most 12 bytes
    listed.insert(key);
  }
  std::vector<std::string_view> unlisted;
  for (const platform::DirEntry& e : folder) {
    // A link counts as what it points to, but is compared under its own name.
    const platform::NodeType type = e.type == platform::NodeType::Link ? e.target : e.type;
    if (type != platform::NodeType::File) continue;
    if (IsListToolFile(e.name) || IsDescriptionFile(e.name)) continue;
    ShortName key;
    // A name longer than 12 bytes cannot be in any entry line: it stays unlisted.
    if (ShortName::Folded(e.name, key) && listed.count(key)) continue;
    // The view borrows from `folder`, which must outlive the result unchanged.
    unlisted.push_back(e.name);
  }
  // Upper case sorts first: B.ZIP (0x42) precedes a.zip (0x61).
  std::sort(unlisted.begin(), unlisted.end());  // string_view compares bytes as unsigned
  return unlisted;
}

}  // namespace common
