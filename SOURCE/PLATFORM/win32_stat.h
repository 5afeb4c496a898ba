// What the system says of a handle or a path, in the terms of file_system.h:
// a file's identity, its FileInfo, whether it is a link or a regular file.
// Private to the Windows file system.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <string>

#include "file_system.h"

namespace platform::win32 {

inline constexpr const char* kIsFolder = "a folder, not a file";

struct Identity {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const BY_HANDLE_FILE_INFORMATION& f);
FileInfo InfoOf(const BY_HANDLE_FILE_INFORMATION& f);

bool IsLinkTag(DWORD tag);

// A symbolic link or a mount point, opened as itself. Other reparse points
// (deduplicated files, cloud files) are files like any other.
bool IsLinkOpen(HANDLE h, DWORD attributes);

// A regular file on a disk: not a folder, not a device such as NUL or CON.
Status CheckRegular(HANDLE h, const std::string& shown, BY_HANDLE_FILE_INFORMATION& f);

Status StatPath(const std::wstring& path, const std::string& shown, bool follow, FileInfo& info);

// What a link leads to; Missing when it leads nowhere.
NodeType TypeThrough(const std::wstring& path);

bool Exists(const std::wstring& path);

}  // namespace platform::win32
