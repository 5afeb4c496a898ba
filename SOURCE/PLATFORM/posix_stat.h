// struct stat in the terms of file_system.h; the one place that knows where a
// host keeps the nanoseconds of a time.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "file_system.h"

namespace platform::posix {

inline int64_t ModificationNs(const struct stat& st) {
#if defined(__APPLE__)
  return static_cast<int64_t>(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
#else
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
}

inline NodeType TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return NodeType::File;
  if (S_ISDIR(mode)) return NodeType::Folder;
  if (S_ISLNK(mode)) return NodeType::Link;
  return NodeType::Other;
}

inline FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  info.type = TypeOf(st.st_mode);
  info.device = static_cast<uint64_t>(st.st_dev);
  info.inode = static_cast<uint64_t>(st.st_ino);
  info.size = static_cast<uint64_t>(st.st_size);
  info.mtimeNs = ModificationNs(st);
  info.mode = static_cast<uint32_t>(st.st_mode & 07777);
  info.uid = static_cast<uint32_t>(st.st_uid);
  info.gid = static_cast<uint32_t>(st.st_gid);
  return info;
}

}  // namespace platform::posix
