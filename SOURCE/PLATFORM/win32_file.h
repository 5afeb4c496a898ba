// An open file on Windows. A file of an area is in the registry of our open
// files (win32_open_files.h), so that a Replace over it can close it for the
// moment of the rename and open it again. Private to the Windows file system.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "file_system.h"
#include "win32_stat.h"

namespace platform::win32 {

class Win32File final : public File {
 public:
  // `inArea`: a file of an area folder, which a Replace may close for a moment.
  Win32File(HANDLE h, std::string path, DWORD access, DWORD share, const Identity& id, bool inArea);
  ~Win32File() override;

  const Identity& identity() const { return id_; }

  Status Read(uint8_t* data, size_t n, size_t& got) override;
  Status ReadAt(uint64_t offset, uint8_t* data, size_t n, size_t& got) override;
  Status Write(const uint8_t* data, size_t n) override;
  // Offsets of all ones ask the system for the end of the file, wherever
  // another program's appends have put it.
  Status Append(const uint8_t* data, size_t n) override;
  Status Sync() override;
  Status Close() override;
  Status Info(FileInfo& info) override;

  // A new file takes the access rules (ACLs) of its folder, as the old list
  // did; there are no permission bits or owner to carry over.
  Status TakeOwnerAndMode(const FileInfo&) override;

  // No handle can cross a replacement here (the list is opened without
  // write sharing), so nothing is recorded with the old file: the marks
  // are the interface's default, unsupported.

  const std::string& path() const override { return path_; }

  // For a Replace over this file: closed, where it stood kept.
  void Suspend();
  // ... and opened again by its identity, with the same access and sharing.
  // Should another program have taken it meanwhile, the file is lost to us
  // and every call says why.
  void Resume(HANDLE volumeHint);

 private:
  Status Usable() const;

  HANDLE h_;
  std::string path_;
  DWORD access_;
  DWORD share_;
  Identity id_;
  bool inArea_;
  bool closed_ = false;
  Status closeStatus_;
  Status lost_;
  LARGE_INTEGER at_{};
};

}  // namespace platform::win32
