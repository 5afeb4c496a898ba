// What the programs work with below their driver: the host's services as
// the area code needs them.
#pragma once

#include <string>
#include <string_view>

#include "console.h"
#include "file_system.h"

namespace common {

class WorkPool;

// Makes the names in a folder durable, on a thread of its own: a run over
// thousands of areas need not wait for each folder in turn.
class FolderSyncs {
 public:
  virtual ~FolderSyncs() = default;
  virtual void Sync(const std::string& directory) = 0;
};

struct Context {
  platform::FileSystem& files;
  platform::Console& console;
  std::string_view program;  // lower case, for standard error
  WorkPool* pool = nullptr;  // threads to share large work out to; none on one CPU
  unsigned cpus = 1;
  FolderSyncs* folderSyncs = nullptr;  // none: each folder is synced as its area ends
  // Threads that wait for the disk: the new lists of the areas prepared
  // ahead are made durable there, off the threads that do the CPU's work.
  WorkPool* waits = nullptr;
};

}  // namespace common
