// The files of areas that this process holds open. A rename that replaces a
// file is refused while the file is open, even where every open of it shares
// deleting (the old list that we hold, for one): Replace closes ours for the
// moment of the rename and opens them again by their identity. Private to
// the Windows file system.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace platform::win32 {

class Win32File;

class OpenFiles {
 public:
  void Add(Win32File* file);
  void Remove(Win32File* file);

  // MoveFileExW(from, to, flags) with our open files of the file at `to`
  // closed meanwhile, then opened again on the volume of `volumeHint`. False
  // when `to` is no file, none of ours is open, or the move failed (then
  // `error` is the system's).
  bool MoveClosingOurs(const std::wstring& from, const std::wstring& to, DWORD flags, HANDLE volumeHint,
                       DWORD& error);

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<Win32File*> files_;
};

OpenFiles& Registered();

}  // namespace platform::win32
