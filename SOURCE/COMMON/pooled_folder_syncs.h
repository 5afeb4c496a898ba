// Folder syncs handed to a pool of threads that wait for the disk: the areas
// of a long run go on while the names of the areas before them are made
// durable. Wait() before the run says it is done; a sync that cannot be
// queued is done at once.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "context.h"
#include "file_system.h"
#include "work_pool.h"

namespace common {

class PooledFolderSyncs final : public FolderSyncs {
 public:
  PooledFolderSyncs(platform::FileSystem& files, WorkPool& pool) : files_(files), syncs_(pool) {}

  void Sync(const std::string& directory) override;
  // Every sync done; the ones that failed, each with its folder's path, in
  // no particular order.
  std::vector<platform::Status> Wait();

 private:
  void SyncNow(const std::string& directory);

  platform::FileSystem& files_;
  std::mutex mutex_;
  std::vector<platform::Status> failed_;
  TaskGroup syncs_;
};

}  // namespace common
