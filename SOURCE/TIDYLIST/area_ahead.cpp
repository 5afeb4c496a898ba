#include "area_ahead.h"

#include <algorithm>
#include <new>
#include <utility>

#include "load_list.h"
#include "messages.h"
#include "say.h"
#include "write_entries.h"

namespace tidylist {

AreaAhead::AreaAhead(const common::Context& context, long number, std::string areaLine, const RunOptions& options,
                     SortMode mode)
    : number_(number),
      line_(std::move(areaLine)),
      options_(options),
      mode_(mode),
      console_(context.console.IsTerminal()),
      context_{context.files, console_, context.program, nullptr, context.cpus, context.folderSyncs} {}

AreaAhead::~AreaAhead() {
  // A preparation still going on finishes first: it uses this object.
  if (task_) task_->Wait();
}

namespace {

// Failures that preparing several areas at once may cause by itself: the
// area is tried again alone at its turn instead.
bool MayBeOurs(platform::Failure failure) {
  return failure == platform::Failure::NoSpace || failure == platform::Failure::NoMemory ||
         failure == platform::Failure::NoHandles;
}

}  // namespace

void AreaAhead::Fail(bool cleared) {
  if (replacement_ && MayBeOurs(replacement_->lastFailure())) {
    state_ = State::InTurn;
    return;
  }
  state_ = State::Failed;
  cleared_ = cleared;
  afterLock_ = std::min(afterLock_, console_.Kept());
}

bool AreaAhead::Claim(std::vector<platform::FileInfo>& held) {
  // A line that names no folder is said at its turn.
  if (!common::MakeAreaPaths(line_, paths_)) return false;
  try {
    common::Say(console_, common::Fill(common::Fill(text::kLoadingArea, number_), paths_.list));
    replacement_ = std::make_unique<common::ListReplacement>(context_, paths_, options_.backup);
    if (!replacement_->OpenArea(false)) {
      Fail(false);
      return false;
    }
    // The second pass over a folder must read what the first one wrote.
    bool known = replacement_->folder().Info(identity_).ok();
    for (size_t k = 0; known && k < held.size(); ++k)
      if (held[k].SameFile(identity_)) known = false;
    if (!known) {
      replacement_.reset();
      return false;
    }
    if (!replacement_->TakeLock()) {
      // Never waited for: another run may hold it, and it is tried again at the area's turn.
      if (replacement_->lastFailure() == platform::Failure::Busy)
        state_ = State::InTurn;
      else
        Fail(false);
      return false;
    }
    held.push_back(identity_);
    claimed_ = true;
  } catch (const std::bad_alloc&) {
    replacement_.reset();
    state_ = State::InTurn;
    return false;
  }
  afterLock_ = console_.Kept();
  state_ = State::Claimed;
  return true;
}

void AreaAhead::StartPreparing(common::WorkPool& pool) {
  try {
    task_.emplace(pool);
    task_->Run([this] { Prepare(); });
  } catch (const std::bad_alloc&) {
    // not begun: prepared at its turn
  }
}

void AreaAhead::Prepare() {
  if (state_ != State::Claimed) return;
  common::ListReplacement& r = *replacement_;
  try {
    switch (r.OpenList()) {
      case common::ListReplacement::Found::List:
        break;
      case common::ListReplacement::Found::Missing:
        r.SayMissing();
        Fail(false);
        return;
      case common::ListReplacement::Found::Stopped:
        Fail(false);
        return;
    }
    if (r.ListSize() > kAheadMaxBytes) {
      state_ = State::InTurn;  // shared out over the threads at its turn
      return;
    }
    unnamed_ = r.CreateUnnamedTemp();
    EntryTable table;
    if (!LoadAndSort(context_, r, table, options_, mode_, nullptr)) {
      Fail(true);
      return;
    }
    const platform::Status written = WriteNewListInBlocks(table, unnamed_ ? r.temp() : memory_, nullptr);
    FreeEntries(table);
    if (unnamed_ ? !r.FinishTemp(written) : !written.ok()) {
      Fail(true);
      return;
    }
    state_ = State::Prepared;
  } catch (const std::bad_alloc&) {
    // More memory in use than for one area at a time: tried again at its turn.
    state_ = State::InTurn;
  }
  // A dropped preparation leaves no trace: its file without a name vanishes
  // and its lock goes at the area's turn, on the thread that took the lock
  // (where locks belong to threads, only that one may give it back).
}

AreaResult AreaAhead::Commit(const common::Context& context) {
  if (task_) {
    task_->Wait();
    task_.reset();
  }
  if (state_ == State::Claimed) Prepare();  // never begun
  switch (state_) {
    case State::Prepared:
      return CommitPrepared(context);
    case State::Failed:
      return CommitFailure(context);
    case State::InTurn:
    case State::Claimed:
      break;
  }
  replacement_.reset();
  return ProcessArea(context, number_, line_, options_, mode_);
}

AreaResult AreaAhead::CommitFailure(const common::Context& context) {
  console_.Replay(context.console, 0, afterLock_);
  console_.Forward(context.console);
  if (cleared_ && replacement_) replacement_->ClearStale();
  console_.Replay(context.console, afterLock_, console_.Kept());
  replacement_.reset();
  return AreaResult::Halt;
}

AreaResult AreaAhead::CommitPrepared(const common::Context& context) {
  common::ListReplacement& r = *replacement_;
  // From here the area speaks as one done at its turn: first what was said
  // up to the lock, then on.
  console_.Replay(context.console, 0, afterLock_);
  context.console.Flush();
  console_.Forward(context.console);
  try {
    r.ClearStale();
    if (!(unnamed_ ? r.NameTemp() : r.CreateTemp())) return AreaResult::Halt;
    console_.Replay(context.console, afterLock_, console_.Kept());
    if (!unnamed_) {
      const platform::Status written = r.temp().Write(memory_.bytes.data(), memory_.bytes.size());
      common::Bytes().swap(memory_.bytes);
      if (!r.FinishTemp(written)) return AreaResult::Halt;
    }
    return r.PutInPlace() ? AreaResult::Done : AreaResult::Halt;
  } catch (const std::bad_alloc&) {
    return StopOutOfMemory(context_, r);
  }
}

}  // namespace tidylist
