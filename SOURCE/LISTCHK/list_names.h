// One area's list as LISTCHK sees it: the file name of every entry line, with
// the number of the line that holds it. Pass-through, continuation and empty
// lines name no file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

namespace listchk {

struct ListedName {
  uint64_t line = 0;      // 1-based, physical lines as text-mode reading gives them
  std::string_view name;  // into AreaList::text: bytes 0 to 11 without trailing blanks
};

struct AreaList {
  std::vector<uint8_t> text;      // the whole list as read in text mode
  std::string afterEof;           // the raw bytes after its first 0x1A, if it has one
  std::vector<ListedName> named;  // entry lines with a name, in list order
  std::vector<uint64_t> unnamed;  // line numbers of entry lines whose name field is all blanks
  uint64_t entries = 0;           // every entry line
};

enum class ListStatus { Read, NotFound, Ambiguous, Denied, NotAFile, IsLink, OpenFailed, ReadError };

// Opens the area's list denying others to write it, reads it in one pass and
// splits it into names; what stands after an end-of-file mark is kept raw.
// `list` is emptied first.
ListStatus ReadList(platform::Folder& folder, AreaList& list);

// Splits `list.text` into lines and takes the names of the entry lines.
void TakeNames(AreaList& list);

// The name field of one entry line (its line feed, if any, not included).
std::string_view NameField(std::string_view line);

}  // namespace listchk
