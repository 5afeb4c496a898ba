// One area's list as the programs that compare it with its folder see it:
// the file name of every entry line, with the number of the line that holds
// it. Pass-through, continuation and empty lines name no file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"

namespace common {

struct ListedName {
  uint64_t line = 0;      // 1-based, physical lines as text-mode reading gives them
  std::string_view name;  // into AreaList::text: bytes 0 to 11 without trailing blanks
};

struct AreaList {
  Bytes text;                     // the whole list as read in text mode
  std::vector<ListedName> named;  // entry lines with a name, in list order
  uint64_t entries = 0;           // every entry line
};

// Splits `list.text` into lines and takes the names of the entry lines.
void TakeNames(AreaList& list);

// The list from its bytes as they stand on disk: what DOS text mode reads of
// them (every CR dropped, ending before the first 0x1A), and its names.
AreaList AreaListOf(Bytes raw);

// The name field of one entry line (its line feed, if any, not included).
std::string_view NameField(std::string_view line);

}  // namespace common
