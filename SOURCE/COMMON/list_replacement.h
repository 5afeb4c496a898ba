// Replacing the list of one area safely: the one sequence of every program
// that rewrites a list (TIDYLIST tidies it, LISTADD adds to it). The caller
// hands in a ListProducer, which makes the new list from the old one.
//
// Prepare, which may run ahead of the area's turn on another thread, and
// changes no name in the area:
//   Lock       the area folder opened and locked: one program at a time
//   Open       the old list opened, never through a link, and held open
//   Late       what another program wrote to an old backup after the run that
//              made it (beyond the count that run kept with it), taken as
//              appended lines
//   Read       the old list's bytes, with their digest
//   Judge      the producer may hold the area back here, before anything else
//   Make       the producer makes the new list ...
//   Mark       ... the count of the old list's bytes that it holds is kept
//              with the old list, made durable
//   Write      ... into a file without a name, made durable (where the folder
//              has none, it is kept until the commit)
// Commit, always in area order:
//   Clear      the stale backup (unless another program writes it) and
//              temporary file deleted
//   Name       the new list gets the temporary name "00000001.TMP" (written
//              and made durable here, if it was kept)
//   Check      the old list still under its name, changed by nothing but appends
//   Backup     the old list gets the backup name as a second name
//   Replace    the two lists swap names (an exchange) and what came out is
//              checked to be the old list, else the swap is undone; without
//              the exchange, one replacing rename
//   Look       the old list looked at again: what was appended meanwhile goes
//              into the new list, made durable, and the count follows
//   NoBackup   with /NB the backup name goes (unless another program writes it)
//   Sync       the folder's names made durable
//
// The guarantee: at every moment, and after a power cut at any moment, a
// complete list, old or new, stands under one of the three names, and what
// another program appended and made durable is in one of them; a stop says
// where each copy is. Each step's failure ends the sequence with its events
// recorded (replacement_outcome.h); the caller says them with SayOutcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "area_path.h"
#include "bytes.h"
#include "context.h"
#include "file_system.h"
#include "replacement_outcome.h"

namespace common {

// The old list as the producer gets it.
struct OldList {
  Bytes bytes;           // as they stand on disk, with any late lines added at the end of the text
  bool missing = false;  // the area has no list: its first one is made
  // Where its text ends for DOS: at its first 0x1A, else at its end
  // (SIZE_MAX: not known).
  size_t textEnd = SIZE_MAX;
};

class ListProducer {
 public:
  virtual ~ListProducer() = default;
  // Said right before the old list is read, which is part of this step.
  virtual void BeforeRead() {}
  // How many things would damage this list; more than none holds the area back.
  virtual uint64_t Damage(const OldList&) { return 0; }
  // The new list from the old one; false when there is nothing to write.
  virtual bool Make(OldList& old) = 0;
  // The new list's bytes, once, into `file`.
  virtual platform::Status Write(platform::File& file) = 0;
  // The area has no list, only a temporary file holding `bytes`: whether it
  // is this program's own first list that a run did not finish.
  virtual bool OwnFirstList(const Bytes&) { return false; }
};

struct ReplaceOptions {
  bool backup = true;      // off: /NB
  bool lock = true;        // off: a look that changes nothing needs no lock
  bool firstList = false;  // an area without a list gets its first one
  uint64_t maxBytes = 0;   // a larger list is not prepared (Retry); 0: any
  // The new list written without a name, and the old list's mark, are made
  // durable by SyncWritten, which the caller may run on another thread, and
  // always before Commit.
  bool syncLater = false;
};

// The mark kept with an old list: how many of its bytes the new list holds.
inline constexpr const char* kTakenMark = "tidylist.taken";

class ListReplacement {
 public:
  ListReplacement(const Context& context, const AreaPaths& paths, const ReplaceOptions& options);
  ~ListReplacement();
  ListReplacement(const ListReplacement&) = delete;
  ListReplacement& operator=(const ListReplacement&) = delete;

  // The first step alone, for an area whose lock is taken in area order
  // before the rest is prepared elsewhere. The folder is opened, then
  // `Claimable` may look at it, then the lock is taken.
  bool Open();
  bool Lock();
  platform::Folder& folder() { return *folder_; }

  // The rest of the first half (Lock first when it was not called). Outcome
  // Done means prepared: Commit follows.
  const Outcome& Prepare(ListProducer& producer);
  // With ReplaceOptions::syncLater, after a Prepare that ended Done: whether
  // the new list still waits for its sync, and the sync (the last part of
  // Prepare). False when it failed: the outcome then says the stop.
  bool syncPending() const { return syncPending_; }
  bool SyncWritten();

  // The second half; the outcome says how the whole sequence ended.
  const Outcome& Commit();

  // After an out-of-memory stop: what the sequence made before the old list
  // was touched goes. Takes no memory of its own beyond the delete's.
  void Abandon() noexcept;

  const Outcome& outcome() const { return outcome_; }

 private:
  enum class Stage {
    Start, Opened, Locked, ListOpen, LateTaken, Read, Made, Written,  // Prepare
    Cleared, Named, Checked, Linked, Replaced, Looked, Done,          // Commit
    Ended,  // a stop, a hold or nothing to write: no further step
  };
  void Advance(Stage from, Stage to);
  const Outcome& End(Result result);

  // Prepare's steps.
  bool OpenList();
  bool PrepareFirstList();
  void TakeLate();
  bool ReadList(OldList& old);
  bool WriteUnnamed(ListProducer& producer);
  bool Written(platform::Status s);
  void DropLeftoverName();
  // Commit's steps.
  void ClearStale();
  bool NameTemp();
  platform::Status CreateNamedTemp();
  bool CheckOld();
  bool LinkBackup();
  bool Replace();
  bool ReplaceByExchange();
  bool ReplaceByRename();
  bool NotReplaced(const platform::Status& s);
  bool ReplaceByRenames();
  bool Look();
  void DropBackupName();
  bool CommitFirstList();

  // Helpers.
  bool Refers(const std::string& name, const platform::FileInfo& expected, platform::Status* failure = nullptr);
  enum class Holds { Yes, No, Unknown };
  Holds Holding(const std::string& name, const platform::FileInfo& expected);
  bool HeldBeginsWith(uint64_t size, uint64_t digest);
  enum class Change { None, Grew, Other };
  Change LookAtOld(platform::FileInfo& now, platform::Status* failure = nullptr);
  void StopChanged(const platform::Status& unknown);
  bool PutBackChanged(bool linked, const platform::Status& unknown);
  bool KeepAppended(uint64_t from, uint64_t to);
  void RecordTaken(uint64_t taken);
  void MarkTaken();
  void SyncMark();
  void DeleteOurTemp();
  void SayWhereCopiesAre();
  void SyncFolder();

  void Say(Said said, long long count = 0, std::string path = {});
  void Fail(Said said, const platform::Status& status);
  void Fail(Said said, const std::string& path, const char* reason);
  void Reason(const platform::Status& status);

  const Context& context_;
  AreaPaths paths_;
  ReplaceOptions options_;
  Outcome outcome_;
  Stage stage_ = Stage::Start;
  ListProducer* producer_ = nullptr;

  std::unique_ptr<platform::Folder> folder_;
  std::unique_ptr<platform::File> held_;  // the old list, open until the area is done
  std::unique_ptr<platform::File> temp_;
  platform::FileInfo tempInfo_;
  platform::FileInfo old_;  // identity, size read and time of the old list
  uint64_t oldDigest_ = 0;
  // The names as they stand on disk: a list spelt in lower case keeps its
  // backup and temporary file in lower case too.
  std::string listName_, backupName_, tempName_;
  bool missing_ = false;       // no list: the first one is made
  bool tempIsOurs_ = false;
  bool tempComplete_ = false;  // written and made durable
  bool tempUnnamed_ = false;
  bool syncPending_ = false;     // written without a name, not yet made durable
  bool markPending_ = false;     // the old list's mark set, not yet made durable
  bool staleFirstList_ = false;  // a temporary file that is our own unfinished first list
  // An old list that an earlier run left under the backup name (or, cut
  // short right after its exchange, under the temporary name), with the count
  // that run kept, and what another program wrote to it after that run.
  struct OldCopy {
    std::string name;
    std::string shown;
    std::unique_ptr<platform::File> file;
    platform::FileInfo info;
    uint64_t from = 0, to = 0;  // the late bytes
  };
  std::vector<OldCopy> stale_;
  bool staleKept_ = false;  // the backup is held open for writing: it stays, and this run makes no backup
  bool linked_ = false;     // the old list got the backup name as a second name
  std::string oldName_;     // the old list's name once the new one is in place
};

}  // namespace common
