// Whether a folder is the root of a file system's tree of names: "/" on
// POSIX; "C:\", "\" and "\\server\share\" on Windows. A first list there
// would list a whole disk's top folder, and an empty area line names it.
#pragma once

#include <string_view>

namespace common {

// `hostPath`: an absolute host path, as a folder's path() or HostPath() give
// it, with "/" or "\" between the names. "." and ".." count as the names they
// stand for; a bare drive "C:" is the drive's current folder, no root.
bool IsRootFolder(std::string_view hostPath);

}  // namespace common
