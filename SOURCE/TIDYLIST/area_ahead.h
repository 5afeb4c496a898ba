// An area prepared ahead of its turn, so that the areas of a run over
// thousands of small lists are read, tidied, written and made durable on
// several threads at once, while their commits stay strictly in area order.
//
// Preparing touches nothing with a name: the folder is opened and locked
// (never waiting), the list opened and read, and the new list written into a
// file without a name and made durable (or kept in memory where the folder
// has no such files). Its texts are kept. At its turn the area commits: its
// texts are said, the stale files go, the new list gets the temporary
// file's name, and the replacement goes on exactly as for an area done at
// once. A failure that the area would stop at stops it at its turn, with
// its texts as they were said; one of preparing itself (no memory for it, a
// list too large to hold) drops the preparation, and the area is then done
// at its turn as if it had never been prepared.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "collected_file.h"
#include "deferred_console.h"
#include "file_system.h"
#include "list_replacement.h"
#include "process_area.h"
#include "work_pool.h"

namespace tidylist {

// Lists up to this size are prepared ahead; a larger one is shared out over
// the threads at its turn instead.
inline constexpr uint64_t kAheadMaxBytes = 1 << 20;

class AreaAhead {
 public:
  AreaAhead(const common::Context& context, long number, std::string areaLine, const RunOptions& options, SortMode mode);
  ~AreaAhead();

  // In area order, on the thread that commits: opens and locks the area's
  // folder, unless an area before it that has not committed yet holds the
  // same folder (`held`: their identities). True when it is to be prepared;
  // its identity is then added to `held`.
  bool Claim(std::vector<platform::FileInfo>& held);
  const platform::FileInfo& identity() const { return identity_; }
  bool claimed() const { return claimed_; }
  // Claim or Prepare found a failure that ends the run at this area's turn.
  bool failed() const { return state_ == State::Failed; }

  // On a thread of the pool.
  void Prepare();
  void StartPreparing(common::WorkPool& pool);
  // At its turn: waits for the preparation (doing it here if it has not
  // begun), then commits, or does the whole area if it was not prepared.
  AreaResult Commit(const common::Context& context);

 private:
  enum class State { InTurn, Claimed, Prepared, Failed };

  AreaResult CommitPrepared(const common::Context& context);
  AreaResult CommitFailure(const common::Context& context);
  void Fail(bool cleared);

  const long number_;
  const std::string line_;
  const RunOptions options_;
  const SortMode mode_;
  common::DeferredConsole console_;
  common::Context context_;  // the run's, with the kept console and no pool
  common::AreaPaths paths_;
  std::unique_ptr<common::ListReplacement> replacement_;
  platform::FileInfo identity_;
  size_t afterLock_ = 0;  // the kept texts up to the lock
  bool claimed_ = false;
  State state_ = State::InTurn;
  bool cleared_ = false;  // a failure after the list was found: the stale files go first
  bool unnamed_ = false;
  CollectedFile memory_;
  std::optional<common::TaskGroup> task_;
};

}  // namespace tidylist
