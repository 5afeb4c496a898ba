// The file system of a POSIX host (Linux first; what is Linux-only is
// guarded). Sharing modes are emulated with flock() locks, which the kernel
// drops with the process however it ends: deny-read-and-write takes an
// exclusive lock, deny-write and deny-none a shared one, and a conflict is a
// sharing violation. A folder's lock is an exclusive flock() on the folder.
#pragma once

#include <memory>
#include <string>

#include "file_system.h"
#include "posix_names.h"

namespace platform::posix {

struct PosixOptions {
  // For tests: take the paths that file systems without these calls take.
  bool noRenameNoReplace = false;  // renameat2(RENAME_NOREPLACE)
  bool noHardLinks = false;        // linkat
  bool noUnnamedFiles = false;     // O_TMPFILE
  bool noLocks = false;            // flock on a folder
  bool noExchange = false;         // renameat2(RENAME_EXCHANGE)
  bool noMarks = false;            // extended attributes
  bool noLeases = false;           // fcntl(F_SETLEASE)
};

class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(PosixOptions options = {}) : options_(options) {}

  Status OpenRead(const std::string& path, Share share, std::unique_ptr<File>& file) override;
  Status OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) override;
  std::string HostPath(const std::string& path) override;

  FolderNames& names() { return names_; }
  const PosixOptions& options() const { return options_; }

 private:
  PosixOptions options_;
  FolderNames names_;
};

}  // namespace platform::posix
