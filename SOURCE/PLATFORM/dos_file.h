// Our stand-in for the DOS file services. The system's code reaches files
// only through this header; one implementation file per operating system.
//
// Paths are DOS paths as the system builds them: "\" and "/" both separate
// names. On a case-sensitive host every name is matched without regard to
// the case of a to z (the exact spelling first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text_mode.h"

namespace dos {

enum class Share { DenyReadWrite, DenyWrite, DenyNone };

enum class OpenError {
  None,
  NotFound,   // a name of the path does not exist (or the path has a drive letter)
  Ambiguous,  // several names differ only in case and none is spelt exactly
  Denied,     // the sharing mode of another open conflicts, or no permission
  Exists,     // CreateNew: the name is already there
  NotAFile,   // a directory or other non-regular file
  Other,
};

struct FileInfo {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t mtimeNs = 0;
  uint32_t mode = 0;  // permission bits
  uint32_t uid = 0;
  uint32_t gid = 0;
};

// An open file. Reading and writing are always in DOS text mode, done by us.
class File {
 public:
  virtual ~File() = default;  // closes the file, writing pending output

  // One line with bound n: at most n-1 bytes and a NUL, stops after a line feed.
  // Returns the bytes stored, 0 at the end of the file, -1 on a read error.
  virtual long ReadLine(char* buffer, int bound) = 0;
  // Everything that is left, in text mode, appended to `out`. False on a read error.
  virtual bool ReadRest(std::vector<uint8_t>& out) = 0;

  // Buffered; each LF becomes CR LF. A failure sticks: later calls fail too.
  virtual bool Write(const uint8_t* data, size_t n) = 0;
  // One line that holds no LF but perhaps as its last byte; it ends in CR LF
  // either way, so that it never runs into the next one.
  virtual bool WriteLine(const uint8_t* data, size_t n) {
    static const uint8_t kLineFeed = '\n';
    const bool ok = Write(data, n);
    return (n > 0 && data[n - 1] == '\n') ? ok : Write(&kLineFeed, 1) && ok;
  }
  virtual bool Flush() = 0;
  virtual bool Sync() = 0;   // pending output written and made durable
  virtual bool Close() = 0;  // pending output written; false if anything failed

  virtual bool Info(FileInfo& info) = 0;
  // Gives this file the permission bits, and where allowed the owner and group,
  // of another. False when the permission bits could not be set.
  virtual bool TakeOwnerAndMode(const FileInfo& from) = 0;
};

// Opens an existing regular file for reading.
std::unique_ptr<File> OpenRead(const std::string& path, Share share, OpenError* error = nullptr);
// Creates a new file for writing: exclusively, never through a symbolic link.
std::unique_ptr<File> CreateNew(const std::string& path, Share share, OpenError* error = nullptr);

// Fails when the file is missing or held open by another process. The failure is only returned.
bool Delete(const std::string& path);
// Never replaces: fails when `to` exists (in any letter case), `from` is missing or held open.
bool Rename(const std::string& from, const std::string& to);

bool Exists(const std::string& path);
bool StatPath(const std::string& path, FileInfo& info);
// Makes the names in the folder of `path` durable.
bool SyncDirectoryOf(const std::string& path);

// `path` with its last name lower-cased when `model` exists on disk under the
// lower-case spelling of its own last name; otherwise `path` unchanged. Keeps
// the backup and temporary names in the spelling of a list written in lower case.
std::string SpellLike(const std::string& path, const std::string& model);

struct DirEntry {
  std::string name;  // as spelt on disk
  bool isFile = false;
};
// The names in a folder, "." and ".." left out.
bool ListDirectory(const std::string& path, std::vector<DirEntry>& entries);

// Closes every file that is still open, writing its pending output.
void CloseAll();

}  // namespace dos
