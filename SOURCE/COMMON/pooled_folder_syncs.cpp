#include "pooled_folder_syncs.h"

#include <memory>
#include <new>

namespace common {

void PooledFolderSyncs::SyncNow(const std::string& directory) {
  // By its path again: the area's own handle goes with its lock.
  std::unique_ptr<platform::Folder> folder;
  platform::Status s = files_.OpenFolder(directory, folder);
  if (s.ok()) s = folder->Sync();
  if (s.ok()) return;
  try {
    std::lock_guard<std::mutex> hold(mutex_);
    failed_.push_back(s);
  } catch (const std::bad_alloc&) {
    // not said: no memory left to say it with
  }
}

void PooledFolderSyncs::Sync(const std::string& directory) {
  try {
    syncs_.Run([this, directory] { SyncNow(directory); });
  } catch (const std::bad_alloc&) {
    SyncNow(directory);
  }
}

std::vector<platform::Status> PooledFolderSyncs::Wait() {
  try {
    syncs_.Wait();
  } catch (...) {
    // a task's own failure is in failed_ already, or could not be kept
  }
  std::lock_guard<std::mutex> hold(mutex_);
  return std::move(failed_);
}

}  // namespace common
