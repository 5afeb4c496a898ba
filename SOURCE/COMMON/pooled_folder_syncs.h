// Folder syncs handed to the pool: the areas of a long run go on while the
// names of the areas before them are made durable. Wait() before the run
// says it is done; a sync that cannot be queued is done at once.
#pragma once

#include <string>

#include "file_system.h"
#include "context.h"
#include "work_pool.h"

namespace common {

class PooledFolderSyncs final : public FolderSyncs {
 public:
  PooledFolderSyncs(platform::FileSystem& files, WorkPool& pool) : files_(files), syncs_(pool) {}

  void Sync(const std::string& directory) override;
  void Wait();

 private:
  platform::FileSystem& files_;
  TaskGroup syncs_;
};

}  // namespace common
