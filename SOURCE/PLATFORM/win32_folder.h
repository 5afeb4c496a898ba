// An open folder on Windows. Windows has no calls relative to an open folder:
// a name in it is the folder's path and the name. The open handle keeps the
// folder from being removed while we work in it, and gives the identity that
// the lock is keyed by. Private to the Windows file system.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"
#include "win32_locks.h"

namespace platform::win32 {

class Win32Folder final : public Folder {
 public:
  // `system`: the full path as the system takes it, with its separator at the
  // end; `shown`: as spelt on disk.
  Win32Folder(HANDLE h, std::wstring system, std::string shown);
  ~Win32Folder() override;

  const std::string& path() const override { return shown_; }

  Status Info(FileInfo& info) override;
  Status Lock() override;
  Status Find(std::string_view name, std::string& onDisk) override;
  Status Stat(std::string_view name, bool follow, FileInfo& info) override;
  Status List(std::vector<DirEntry>& entries) override;
  Status OpenRead(std::string_view name, Share share, std::unique_ptr<File>& file) override;
  Status OpenAppend(std::string_view name, Share share, std::unique_ptr<File>& file) override;
  // A file held open for writing refuses our open of it here: nothing to tell.
  Status WrittenByAnother(std::string_view name, bool& written) override {
    written = false;
    return Status(Failure::Unsupported, 0, std::string(name), reason::kNoLeases);
  }
  Status CreateNew(std::string_view name, Share share, std::unique_ptr<File>& file) override;
  Status CreateUnnamed(std::unique_ptr<File>& file) override;
  Status GiveName(File&, std::string_view name) override;
  Status Rename(std::string_view from, std::string_view to) override;
  Status Replace(std::string_view from, std::string_view to) override;
  Status Exchange(std::string_view a, std::string_view) override;
  Status Link(std::string_view existing, std::string_view name) override;
  Status Delete(std::string_view name) override;

  // A file that another program holds open for writing cannot be deleted
  // here at all: its sharing refuses it.
  Status DeleteUnlessWritten(std::string_view name) override;

  // Windows keeps its folders consistent itself: a rename is durable with it.
  Status Sync() override;

 private:
  struct Name {
    std::wstring system;  // for the system
    std::string shown;    // for messages
    Status status;
  };

  Name In(std::string_view name) const;

  HANDLE h_;
  std::wstring system_;  // the full path, as the system takes it
  std::string shown_;    // as spelt on disk, for messages
  FolderLock lock_;
};

}  // namespace platform::win32
