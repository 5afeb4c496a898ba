// The description of each new entry: the line that the folder's own
// DESCRIPT.ION gives the file, else the one its FILES.BBS gives it, else the
// FILE_ID.DIZ or DESC.SDI inside the file when it is an archive.
#pragma once

#include <string>
#include <vector>

#include "candidates.h"
#include "description_files.h"
#include "file_system.h"

namespace listadd {

// The most of a DESCRIPT.ION or FILES.BBS that is read.
inline constexpr size_t kMaxDescriptionFileBytes = 1u << 20;

// The folder's description files, read once for its area.
class FolderDescriptions {
 public:
  // Reads the description files that `entries` (the folder's) hold, each a
  // file or a link to one; `directory` is the area's, `folderPath` its host
  // path. A file larger than kMaxDescriptionFileBytes is read up to its last
  // whole line within them, with a note. False when one could not be read:
  // `notes` and `errors` say which, and the area is better left as it is.
  bool Read(platform::FileSystem& files, const std::string& directory, const std::string& folderPath,
            const std::vector<platform::DirEntry>& entries, std::string& notes, std::string& errors);

  const FileDescriptions& descriptIon() const { return descriptIon_; }
  const FileDescriptions& filesBbs() const { return filesBbs_; }

 private:
  FileDescriptions descriptIon_;
  FileDescriptions filesBbs_;
};

// The path by which the programs open a file of the area.
std::string PathInArea(const std::string& directory, std::string_view name);

// Whether the name's extension is one that archives have (ZIP, LZH, 7Z and
// the like): such a file that cannot be read as one gets a note.
bool IsArchiveName(std::string_view name);

// The description of `c`, a file looked at and to be listed: its lines and
// origin, and the notes and the reason for standard error of an archive that
// could not be read. `program` begins the standard-error line.
void Describe(platform::FileSystem& files, std::string_view program, const FolderDescriptions& folder,
              const std::string& directory, Candidate& c);

}  // namespace listadd
