// One area's list against the files in its folder: MISSING, DUPLICATE,
// NO-NAME and UNLISTED, with the list's line findings merged in. One pass
// over the list's names and one over the folder, the two met in a hash table
// keyed by the folded name.
//
// Order of the findings, so that two runs over the same area print the same:
// first the findings of the list, in list order (MISSING and then DUPLICATE
// at the first line that names the file, NO-NAME at its own line, then the
// line findings of that line); then UNLISTED, the folder's names sorted
// bytewise as spelt on disk.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "file_system.h"
#include "line_findings.h"
#include "list_names.h"
#include "report.h"
#include "short_name.h"

namespace listchk {

// A file name that an area lists, taken once: where the list first names it.
struct DistinctName {
  ShortName key;            // folded
  std::string_view spelling;  // as the first entry spells it (into the list's text)
  uint64_t line = 0;
};

// The files in `folder` that no entry of `list` names, sorted bytewise as
// spelt on disk: files and links to files, but not the list, its backup or
// the temporary file (in any letter case), and no name that equals a listed
// one without regard to letter case. LISTADD adds entries for exactly these.
std::vector<std::string_view> UnlistedFiles(const AreaList& list, const std::vector<platform::DirEntry>& folder);

// `folderPath` is the area folder's host path with its separator at the end,
// as the findings show it, and `listName` the list's name as spelt on disk;
// `lines` are the list's line findings, in line order. A symbolic link
// counts as what it leads to: a link to a file is a file. Returns the names
// the area lists, each once, in list order.
std::vector<DistinctName> CheckArea(std::string_view folderPath, std::string_view listName, const AreaList& list,
                                    const std::vector<platform::DirEntry>& folder,
                                    const std::vector<LineFinding>& lines, Report& report);

}  // namespace listchk
