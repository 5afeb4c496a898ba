#include "process_area.h"

#include <new>
#include <utility>

#include "config_areas.h"
#include "messages.h"
#include "replacement_messages.h"
#include "say.h"

namespace tidylist {

using common::Fill;
using common::Say;

AreaWork::AreaWork(const common::Context& run, long number, std::string areaLine, const RunOptions& options,
                   SortMode mode, bool ahead)
    : run_(run),
      number_(number),
      line_(std::move(areaLine)),
      options_(options),
      mode_(mode),
      ahead_(ahead),
      console_(run.console.IsTerminal()),
      context_{run.files, console_, run.program, ahead ? nullptr : run.pool, run.cpus, run.folderSyncs, run.waits} {}

AreaWork::~AreaWork() {
  // A preparation still going on finishes first: it uses this object.
  AwaitPreparing();
}

void AreaWork::AwaitPreparing() {
  if (task_) {
    task_->Wait();
    task_.reset();
  }
  // Queued by the preparation, which has ended by now.
  if (sync_) {
    sync_->Wait();
    sync_.reset();
  }
}

namespace {

// Failures that preparing several areas at once may cause by itself: the
// area is tried again alone at its turn instead.
bool MayBeOurs(platform::Failure failure) {
  return failure == platform::Failure::NoSpace || failure == platform::Failure::NoMemory ||
         failure == platform::Failure::NoHandles;
}

common::ReplaceOptions ReplaceOptionsOf(const RunOptions& options, bool ahead, bool waits) {
  common::ReplaceOptions r;
  r.backup = options.backup;
  r.maxBytes = ahead ? kAheadMaxBytes : 0;
  r.syncLater = ahead && waits;
  return r;
}

}  // namespace

bool AreaWork::Claim(std::vector<platform::FileInfo>& held) {
  // A line that names no folder is said at its turn.
  if (!common::MakeAreaPaths(line_, paths_)) return false;
  try {
    replacement_ = std::make_unique<common::ListReplacement>(context_, paths_, ReplaceOptionsOf(options_, true, run_.waits != nullptr));
    if (!replacement_->Open()) {
      state_ = State::Prepared;  // a stop, said at its turn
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
    if (!replacement_->Lock()) {
      // Never waited for: another run may hold it, and it is tried again at the area's turn.
      if (replacement_->outcome().failure == platform::Failure::Busy) {
        replacement_.reset();
        return false;
      }
      state_ = State::Prepared;
      return false;
    }
    held.push_back(identity_);
    claimed_ = true;
  } catch (const std::bad_alloc&) {
    replacement_.reset();
    return false;
  }
  state_ = State::Claimed;
  return true;
}

void AreaWork::StartPreparing(common::WorkPool& pool) {
  try {
    task_.emplace(pool);
    task_->Run([this] {
      Prepare(nullptr);
      SyncLater(true);
    });
  } catch (const std::bad_alloc&) {
    task_.reset();  // not begun: prepared at its turn
  }
}

void AreaWork::Prepare(common::WorkPool* pool) {
  if (state_ != State::Claimed) return;
  try {
    producer_ = std::make_unique<TidyProducer>(console_, options_, mode_, pool, run_.cpus);
    const common::Outcome& prepared = replacement_->Prepare(*producer_);
    if (ahead_ && (prepared.result == common::Result::Retry ||
                   (prepared.result == common::Result::Stopped && MayBeOurs(prepared.failure)))) {
      state_ = State::InTurn;
      return;
    }
  } catch (const std::bad_alloc&) {
    // More memory in use than for one area at a time: tried again at its
    // turn. Alone, it is the area's stop.
    if (ahead_) {
      state_ = State::InTurn;
      return;
    }
    outOfMemory_ = true;
  }
  state_ = State::Prepared;
}

void AreaWork::SyncLater(bool onPool) {
  if (state_ != State::Prepared || !replacement_ || !replacement_->syncPending()) return;
  if (onPool && run_.waits) {
    try {
      sync_.emplace(*run_.waits);
      sync_->Run([this] { Sync(); });
      return;
    } catch (const std::bad_alloc&) {
      sync_.reset();
    }
  }
  Sync();
}

void AreaWork::Sync() {
  try {
    if (!replacement_->SyncWritten() && MayBeOurs(replacement_->outcome().failure)) state_ = State::InTurn;
  } catch (const std::bad_alloc&) {
    state_ = State::InTurn;  // as for the rest of the preparation ahead
  }
}

AreaResult AreaWork::Commit() {
  AwaitPreparing();
  if (state_ == State::Claimed) {
    Prepare(nullptr);  // never begun
    SyncLater(false);
  }
  if (state_ == State::InTurn) {
    // A dropped preparation leaves no trace: its file without a name
    // vanishes, and its lock goes here, on the thread that took it (where
    // locks belong to threads, only that one may give it back).
    producer_.reset();
    replacement_.reset();
    return ProcessArea(run_, number_, line_, options_, mode_);
  }
  // From here the area speaks as one done at its turn.
  Say(run_.console, Fill(Fill(text::kLoadingArea, number_), paths_.list));
  return Finish();
}

AreaResult AreaWork::DoNow() {
  common::MakeAreaPaths(line_, paths_);
  try {
    replacement_ = std::make_unique<common::ListReplacement>(context_, paths_, ReplaceOptionsOf(options_, false, false));
  } catch (const std::bad_alloc&) {
    Say(run_.console, text::kOutOfMemory);
    return AreaResult::HaltWithAlarm;
  }
  state_ = State::Claimed;
  Prepare(run_.pool);
  return Finish();
}

AreaResult AreaWork::Finish() {
  if (outOfMemory_) return StopOutOfMemory();
  try {
    const common::Outcome& prepared = replacement_->outcome();
    if (prepared.result == common::Result::Held) {
      SayHeld();
      return AreaResult::Held;
    }
    const common::Outcome& o = prepared.result == common::Result::Done ? replacement_->Commit() : prepared;
    // The texts of the loading and sorting come between what the preparation
    // said before the list was read and the rest; where the temporary file
    // could not be named they are left out, as that failure comes first.
    const size_t before = std::min(o.saidBeforeRead, o.events.size());
    bool midLine = common::SayEvents(run_.console, run_.program, paths_, o, 0, before, false);
    if (!o.nameFailed) {
      console_.Replay(run_.console);
      if (console_.Kept() > 0) midLine = console_.EndsMidLine();
    }
    console_.Clear();
    common::SayEvents(run_.console, run_.program, paths_, o, before, o.events.size(), midLine);
    return o.ok() ? AreaResult::Done : AreaResult::Halt;
  } catch (const std::bad_alloc&) {
    return StopOutOfMemory();
  }
}

// The one out-of-memory stop of an area: what was made before the old list
// was touched goes; after that every list is complete under its name.
AreaResult AreaWork::StopOutOfMemory() {
  console_.Replay(run_.console);
  console_.Clear();
  Say(run_.console, text::kOutOfMemory);
  if (replacement_) replacement_->Abandon();
  try {
    common::Complain(run_.console, run_.program, run_.files.HostPath(paths_.list), platform::reason::kNoMemory);
  } catch (const std::bad_alloc&) {
    // said on standard output already
  }
  return AreaResult::HaltWithAlarm;
}

void AreaWork::SayHeld() {
  const uint64_t findings = replacement_->outcome().held;
  Say(run_.console, Fill(Fill(text::kHeldBack, number_), static_cast<long long>(findings)));
  common::Complain(run_.console, run_.program, run_.files.HostPath(paths_.list),
                   "left as it was: " + std::to_string(findings) + " findings would damage it (run listchk)");
}

AreaResult ProcessArea(const common::Context& context, long areaNumber, std::string_view areaLine,
                       const RunOptions& options, SortMode mode) {
  common::AreaPaths paths;
  if (!common::MakeAreaPaths(areaLine, paths)) {
    Say(context.console, Fill(text::AreaTooLong(), areaNumber));
    common::Complain(context.console, context.program, common::ConfigAreas::Shown(areaLine),
                     "the area folder is longer than " + std::to_string(common::kMaxAreaDirectory) + " characters");
    return AreaResult::Halt;
  }
  Say(context.console, Fill(Fill(text::kLoadingArea, areaNumber), paths.list));
  context.console.Flush();
  AreaWork area(context, areaNumber, std::string(areaLine), options, mode, false);
  return area.DoNow();
}

}  // namespace tidylist
