// The files of an area that no entry of its list names: which they are, and
// whether each may get an entry (a DOS name, a size that fits, no upload in
// progress) with what size and date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"
#include "clock.h"
#include "file_system.h"
#include "new_entry.h"

namespace listadd {

// Where a description came from.
enum class Origin { None, DescriptIon, FilesBbs, FileIdDiz, DescSdi };

// The file's name as the origin is spelt ("DESCRIPT.ION"); nullptr for None.
const char* OriginName(Origin origin);

// One file that no entry names, on its way to an entry.
struct Candidate {
  std::string name;    // as spelt on disk
  std::string folded;  // upper-cased: the order of the new entries
  std::string shown;   // its host path, for the notes
  std::string notes;   // what the console says about it, whole lines
  std::string reason;  // for standard error: a file or archive that could not be read
  bool skipped = false;  // no entry: the notes say why
  bool recent = false;   // left for a later run
  uint64_t size = 0;
  Date date{1980, 1, 1};
  std::vector<std::string> description;  // cleaned lines
  Origin origin = Origin::None;
  std::string entry;  // the lines to add; empty when it gets none
};

// The files of `folder` (as listed) that no entry of the list `raw` names,
// but for the description files, in the bytewise order of their upper-cased
// names; two that differ only in letter case are both skipped with a note.
// `folderPath` and `separator` spell the notes' paths.
std::vector<Candidate> FindCandidates(const common::Bytes& raw, const std::vector<platform::DirEntry>& folder,
                                      const std::string& folderPath, char separator);

// Looks at the file itself: gone meanwhile, a name that is no DOS name, an
// upload in progress (changed within 10 minutes of `nowNs` either way), too
// large, or dated outside the list's years: the size and date it is listed with.
void LookAt(platform::Folder& folder, platform::Clock& clock, int64_t nowNs, Candidate& c);

}  // namespace listadd
