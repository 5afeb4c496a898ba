// The work for one configured file area: load, tidy, sort and safely replace
// its list, by the one replacement sequence, with the area's console texts.
//
// An area is done at its turn (ProcessArea), or prepared ahead of it so that
// a run over thousands of small lists reads, tidies, writes and syncs many at
// once while their commits stay strictly in area order (AreaWork with
// `ahead`). The steps are the same in either case; an area ahead keeps every
// text until its turn, so that the console reads byte for byte as if the
// areas had been done one after the other. A failure that preparing ahead
// may cause by itself (no memory, room or handles for so many at once) drops
// the preparation, and the area is done at its turn as if never prepared.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "deferred_console.h"
#include "list_replacement.h"
#include "run_options.h"
#include "sort_mode.h"
#include "tidy_producer.h"
#include "tuning.h"
#include "work_pool.h"

namespace tidylist {

enum class AreaResult {
  Done,
  Halt,           // message printed; the run ends with status 1
  HaltWithAlarm,  // the same, after the alarm
  Held,           // left as it was by --careful, with its note
};

// Lists up to this size are prepared ahead; a larger one is shared out over
// the threads at its turn instead.
using common::tuning::kAheadMaxBytes;

class AreaWork {
 public:
  AreaWork(const common::Context& run, long number, std::string areaLine, const RunOptions& options, SortMode mode,
           bool ahead);
  ~AreaWork();
  AreaWork(const AreaWork&) = delete;
  AreaWork& operator=(const AreaWork&) = delete;

  // An area ahead, in area order on the run's thread: its folder opened and
  // locked (never waiting), unless an area before it that has not committed
  // yet holds the same folder (`held`: their identities). True when it is to
  // be prepared; its identity is then added to `held`.
  bool Claim(std::vector<platform::FileInfo>& held);
  const platform::FileInfo& identity() const { return identity_; }
  bool claimed() const { return claimed_; }
  void StartPreparing(common::WorkPool& pool);

  // At its turn, on the run's thread: says the area's texts and commits it.
  AreaResult Commit();

  // Done at once, for ProcessArea.
  AreaResult DoNow();

 private:
  enum class State { InTurn, Claimed, Prepared };

  void Prepare(common::WorkPool* pool);
  // The new list's sync, the end of the preparation: on the threads that
  // wait when it ran on the pool, here otherwise.
  void SyncLater(bool onPool);
  void Sync();
  void AwaitPreparing();
  AreaResult Finish();
  AreaResult StopOutOfMemory();
  void SayHeld();

  const common::Context& run_;
  const long number_;
  const std::string line_;
  const RunOptions options_;
  const SortMode mode_;
  const bool ahead_;
  common::DeferredConsole console_;  // the producer's texts (and, ahead, the area's outcome) until its turn
  common::Context context_;          // the run's, with the kept console
  common::AreaPaths paths_;
  std::unique_ptr<TidyProducer> producer_;
  std::unique_ptr<common::ListReplacement> replacement_;
  platform::FileInfo identity_;
  bool claimed_ = false;
  State state_ = State::InTurn;
  bool outOfMemory_ = false;
  std::optional<common::TaskGroup> task_;
  std::optional<common::TaskGroup> sync_;  // on run_.waits, queued by the preparation
};

AreaResult ProcessArea(const common::Context& context, long areaNumber, std::string_view areaLine,
                       const RunOptions& options, SortMode mode);

}  // namespace tidylist
