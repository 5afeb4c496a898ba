// An area folder's lock: a named kernel mutex keyed by the folder's identity,
// which blocks nobody's use of the folder and is released when the process
// ends. Private to the Windows file system.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "file_system.h"

namespace platform::win32 {

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return mutex_ != nullptr; }
  // The lock of the folder that `self` describes (`shown` for messages):
  // Busy while another run holds it, this process's included.
  Status Take(const FileInfo& self, const std::string& shown);
  void Release();

 private:
  HANDLE mutex_ = nullptr;
  std::wstring key_;
};

}  // namespace platform::win32
