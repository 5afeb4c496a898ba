// The file system of Windows. Windows keeps most DOS rules itself: the
// sharing modes are real, the file system matches names without regard to
// case, and drive letters mean what they meant under DOS. Paths go to the
// system as the programs build them, their bytes read as code page 437.
//
// The files we open inside an area also share deleting, so that the old list
// we hold can be given its second name and replaced, and our temporary file
// renamed while it is open; the configuration file keeps the DOS rules. A
// folder's lock is a named kernel mutex keyed by the folder's identity, which
// blocks nobody's use of the folder and is released when the process ends.
//
// Its pieces: the folder and the file (win32_folder.h, win32_file.h), the
// registry of our open files that a Replace closes for a moment
// (win32_open_files.h), the folder locks (win32_locks.h), paths and names
// (win32_names.h), what the system says of a handle (win32_stat.h), and the
// handle that closes itself (win32_handle.h).
#pragma once

#include <memory>
#include <string>

#include "file_system.h"

namespace platform::win32 {

class Win32FileSystem final : public FileSystem {
 public:
  Status OpenRead(const std::string& path, Share share, std::unique_ptr<File>& file) override;
  Status OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) override;
  std::string HostPath(const std::string& path) override;
  char Separator() const override { return '\\'; }
};

}  // namespace platform::win32
