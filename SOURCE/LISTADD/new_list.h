// The new entries of an area put together: what the run says about them, and
// the list that holds them.
#pragma once

#include <string>
#include <vector>

#include "bytes.h"
#include "candidates.h"
#include "console.h"

namespace listadd {

// What one area adds, in the order of its candidates.
struct Additions {
  std::vector<Candidate> candidates;
  std::string notes;   // the area's own, before those of its files
  std::string errors;  // the area's own lines for standard error
  std::string entries;  // the lines of every new entry
  long long count = 0;   // the new entries
  long long recent = 0;  // the files left for a later run
};

// Gathers the entries of the candidates that got one.
void CollectEntries(Additions& additions);

// The area's count ("2 Added", "2 To Add"); without `write` the lines that
// would be written, each with the origin of its description under it; then
// the notes, the count of files left for later, and the lines for standard
// error.
void Report(platform::Console& console, const Additions& additions, bool write, const std::string& folderPath);

// The old list with the new entries at the end of its text: before its first
// 0x1A, behind a line end that is added when its last line has none.
common::Bytes NewListBytes(const common::Bytes& old, const std::string& entries);

}  // namespace listadd
