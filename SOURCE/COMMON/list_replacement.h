// Replacing the list of one area safely, the same for every program that
// rewrites a list (TIDYLIST tidies it, LISTADD adds to it).
//
// The steps, in this order, each a call below:
//   LockArea    the area folder opened and locked: one program at a time
//   OpenList    the old list opened, never through a link, and held open
//   ReadList    its raw bytes read, with a digest of them
//   ClearStale  a stale backup and temporary file deleted, only now
//   CreateTemp  the temporary file "00000001.TMP" made, the new list written to it
//   FinishTemp  ... and made durable
//   PutInPlace  the old list checked, given its backup name as a second name,
//               the new one put in its place with one replacing rename, the
//               old file looked at again for what another program appended
//               meanwhile, the backup name removed with /NB, the folder synced
//
// Every step prints its own message when it fails (and the reason on
// standard error) and returns false: the area stops, with every file as the
// message says. Nothing here waits for anyone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "area_path.h"
#include "bytes.h"
#include "console.h"
#include "file_system.h"
#include "text_mode.h"

namespace common {

class WorkPool;

// Makes the names in a folder durable, on a thread of its own: a run over
// thousands of areas need not wait for each folder in turn.
class FolderSyncs {
 public:
  virtual ~FolderSyncs() = default;
  virtual void Sync(const std::string& directory) = 0;
};

// What the programs work with below their driver.
struct Context {
  platform::FileSystem& files;
  platform::Console& console;
  std::string_view program;  // lower case, for standard error
  WorkPool* pool = nullptr;  // threads to share large work out to; none on one CPU
  unsigned cpus = 1;
  FolderSyncs* folderSyncs = nullptr;  // none: each folder is synced as its area ends
};

// The old list as it was read.
struct OldList {
  Bytes bytes;                 // as they stand on disk
  platform::FileInfo info;          // through the handle, right after reading
  uint64_t digest = 0;         // of `bytes`
};

class ListReplacement {
 public:
  ListReplacement(const Context& context, const AreaPaths& paths, bool keepBackup);
  ~ListReplacement();
  ListReplacement(const ListReplacement&) = delete;
  ListReplacement& operator=(const ListReplacement&) = delete;

  // Opens the area folder and takes its lock. A folder that is not there
  // stops as a list that cannot be opened.
  bool LockArea();
  // The same, with the lock only when `lock`: a look that changes nothing needs none.
  bool OpenArea(bool lock);
  // The lock of a folder opened without it.
  bool TakeLock();
  platform::Folder& folder() { return *folder_; }
  // The console is in the middle of a line: the next message begins a new one.
  void SetMidLine(bool midLine) { midLine_ = midLine; }

  enum class Found {
    List,     // open and held
    Missing,  // not there (or a folder, a pipe, a device under its name): nothing printed yet
    Stopped,  // there but not to be used: message printed, nothing touched
  };
  Found OpenList();
  // With the list missing: the backup or temporary file that stands there
  // instead (and may be the only copy), or an empty string.
  std::string CopyInsteadOfList();
  // Says that the list could not be opened (the missing list is a stop).
  void SayMissing();
  // With the list missing: something that is no file stands under its name.
  bool ListNameTaken() const { return missing_.failure() == platform::Failure::NotAFile; }

  // `midLine`: the console is in the middle of a line (the loading text).
  bool ReadList(OldList& old, bool midLine);
  void ClearStale();
  bool CreateTemp();
  // For an area prepared ahead: the new list goes into a file without a name
  // (false where the folder has none, or it cannot be made), and gets its
  // name at the area's turn, failing as CreateTemp fails.
  bool CreateUnnamedTemp();
  bool NameTemp();
  platform::File& temp() { return *temp_; }
  bool FinishTemp(platform::TextWriter& writer);
  // The same for a new list written otherwise: `written` is how that went.
  bool FinishTemp(const platform::Status& written);
  // The durable new list takes the list's place. At every moment a complete
  // list, old or new, stands under one of the three names: the old one gets
  // its backup name as a second name first, one replacing rename puts the new
  // one in place, and a failure on the way leaves or puts the old one back.
  bool PutInPlace();
  // The first list of an area that had none: the temporary file gets the
  // list's name, never replacing one that appeared meanwhile.
  bool PutFirstList();

  // After an out-of-memory stop: the temporary file goes while it holds
  // nothing that is needed. Takes no memory of its own beyond the delete's.
  void Abandon() noexcept;

  const AreaPaths& paths() const { return paths_; }
  uint64_t ListSize() const { return old_.size; }  // as it was opened
  // The kind of the last failure said; None before any.
  platform::Failure lastFailure() const { return lastFailure_; }

 private:
  enum class Stage { Preparing, Replacing, Done };

  // Whether `name` is the file `expected`; a check that fails (other than
  // for a missing name) leaves its status in `failure`.
  bool Refers(const std::string& name, const platform::FileInfo& expected, platform::Status* failure = nullptr);
  enum class Holds { Yes, No, Unknown };
  Holds Holding(const std::string& name, const platform::FileInfo& expected);
  bool HeldBeginsWith(uint64_t size, uint64_t digest);
  enum class Change { None, Grew, Other };
  Change LookAtOld(platform::FileInfo& now, platform::Status* failure = nullptr);
  void StopChanged(const platform::Status& unknown);
  bool KeepAppended(uint64_t from, uint64_t to);
  bool PutBackChanged(bool linked, const platform::Status& unknown);
  bool PutInPlaceByRenames();
  bool Finish(bool linked);
  void SyncFolder();
  void DeleteOurTemp();
  void SayWhereCopiesAre();
  void Out(std::string_view text);
  void OutLine(std::string_view text);
  void Fail(const platform::Status& status);
  void Fail(const std::string& path, const char* reason);

  const Context& context_;
  AreaPaths paths_;
  bool keepBackup_;
  std::unique_ptr<platform::Folder> folder_;
  std::unique_ptr<platform::File> held_;  // the old list, open until the area is done
  std::unique_ptr<platform::File> temp_;
  platform::FileInfo tempInfo_;
  platform::FileInfo old_;  // identity, size read and time of the old list
  uint64_t oldDigest_ = 0;
  // The names as they stand on disk: a list spelt in lower case keeps its
  // backup and temporary file in lower case too.
  std::string listName_, backupName_, tempName_;
  Stage stage_ = Stage::Preparing;
  bool tempIsOurs_ = false;
  bool tempComplete_ = false;  // written and made durable
  bool tempUnnamed_ = false;
  bool midLine_ = false;
  platform::Status missing_;  // why OpenList found no list
  platform::Failure lastFailure_ = platform::Failure::None;
};

}  // namespace common
