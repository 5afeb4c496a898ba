#include "pooled_folder_syncs.h"

#include <memory>
#include <new>

namespace common {
namespace {

void SyncNow(platform::FileSystem& files, const std::string& directory) {
  // By its path again: the area's own handle goes with its lock. A folder
  // that cannot be opened now has nothing of ours left to make durable.
  std::unique_ptr<platform::Folder> folder;
  if (files.OpenFolder(directory, folder).ok()) folder->Sync();
}

}  // namespace

void PooledFolderSyncs::Sync(const std::string& directory) {
  try {
    syncs_.Run([this, directory] { SyncNow(files_, directory); });
  } catch (const std::bad_alloc&) {
    SyncNow(files_, directory);
  }
}

void PooledFolderSyncs::Wait() {
  try {
    syncs_.Wait();
  } catch (...) {
    // a sync's own failure is no failure of the run, as for a sync done at once
  }
}

}  // namespace common
