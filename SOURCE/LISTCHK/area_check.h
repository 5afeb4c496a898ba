// One area's list against the files in its folder: MISSING, DUPLICATE and
// UNLISTED, with the list's own findings merged in. One pass over the list's
// names and one over the folder, the two met in a hash table keyed by the
// folded name.
//
// Order of the findings, so that two runs over the same area print the same:
// first the findings of the list, in list order (MISSING and then DUPLICATE
// at the first line that names the file, then the list's findings of that
// line); then UNLISTED, the folder's names sorted bytewise as spelt on disk.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "area_list.h"
#include "file_system.h"
#include "list_findings.h"
#include "report.h"
#include "short_name.h"

namespace listchk {

// A file name that an area lists, taken once: where the list first names it.
struct DistinctName {
  common::ShortName key;      // folded
  std::string_view spelling;  // as the first entry spells it (into the list's text)
  uint64_t line = 0;
};

// `folderPath` is the area folder's host path with its separator at the end,
// as the findings show it, and `listName` the list's name as spelt on disk;
// `findings` are the list's own, in line order. A symbolic link counts as
// what it leads to: a link to a file is a file. Returns the names the area
// lists, each once, in list order.
std::vector<DistinctName> CheckArea(std::string_view folderPath, std::string_view listName,
                                    const common::AreaList& list, const std::vector<platform::DirEntry>& folder,
                                    const std::vector<common::ListFinding>& findings, Report& report);

}  // namespace listchk
