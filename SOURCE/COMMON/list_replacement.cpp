#include "list_replacement.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "area_names.h"
#include "digest.h"
#include "parallel.h"
#include "replacement_texts.h"
#include "text_mode.h"
#include "tuning.h"

namespace common {
namespace {

// A list is read in parts, on several threads when there are.
using tuning::kReadBlock;
using tuning::kReadPart;
using tuning::kReadPartLeast;

// The size of the parts a list of `size` bytes is read in on `threads`
// threads: whole digest blocks, so that each part digests its own.
uint64_t ReadPartOf(uint64_t size, unsigned threads) {
  if (threads < 2) return kReadPart;
  const uint64_t share = (size + threads - 1) / threads;
  const uint64_t blocks = (share + kDigestBlock - 1) / kDigestBlock * kDigestBlock;
  return std::clamp<uint64_t>(blocks, kReadPartLeast, kReadPart);
}

// A time with no part below the second comes from a file system whose
// timestamps cannot tell two writes within one second apart.
bool IsCoarse(int64_t timeNs) { return timeNs % 1000000000 == 0; }

// Where the text of a list ends: at its first 0x1A, or at its end.
size_t TextEnd(const Bytes& bytes) {
  const void* eof = bytes.empty() ? nullptr : std::memchr(bytes.data(), platform::kEndOfFile, bytes.size());
  return eof ? static_cast<size_t>(static_cast<const uint8_t*>(eof) - bytes.data()) : bytes.size();
}

}  // namespace

ListReplacement::ListReplacement(const Context& context, const AreaPaths& paths, const ReplaceOptions& options)
    : context_(context),
      paths_(paths),
      options_(options),
      listName_(kListName),
      backupName_(kBackupName),
      tempName_(kTempName) {}

// Files first, the folder (and with it the lock) last.
ListReplacement::~ListReplacement() {
  temp_.reset();
  stale_.clear();
  held_.reset();
  folder_.reset();
}

// A step out of order is a fault of this program, never of the disk: it
// stops at once, before it can touch a name, and loudly.
void ListReplacement::Advance(Stage from, Stage to) {
  if (stage_ != from) {
    std::fprintf(stderr, "%.*s: the list replacement took step %d after step %d\n",
                 static_cast<int>(context_.program.size()), context_.program.data(), static_cast<int>(to),
                 static_cast<int>(stage_));
    std::abort();
  }
  stage_ = to;
}

const Outcome& ListReplacement::End(Result result) {
  outcome_.result = result;
  if (result != Result::Done) stage_ = Stage::Ended;
  return outcome_;
}

void ListReplacement::Say(Said said, long long count, std::string path) {
  Event e;
  e.said = said;
  e.count = count;
  e.path = std::move(path);
  outcome_.events.push_back(std::move(e));
}

void ListReplacement::Fail(Said said, const platform::Status& status) {
  outcome_.failure = status.failure();
  Event e;
  e.said = said;
  e.hasReason = true;
  e.reasonPath = status.path();
  e.reason = status.reason();
  outcome_.events.push_back(std::move(e));
}

void ListReplacement::Fail(Said said, const std::string& path, const char* reason) {
  outcome_.failure = platform::Failure::Other;
  Event e;
  e.said = said;
  e.hasReason = true;
  e.reasonPath = path;
  e.reason = reason;
  outcome_.events.push_back(std::move(e));
}

void ListReplacement::Reason(const platform::Status& status) {
  Event e;
  e.said = Said::ReasonOnly;
  e.hasReason = true;
  e.reasonPath = status.path();
  e.reason = status.reason();
  outcome_.events.push_back(std::move(e));
}

// ---------------------------------------------------------------------------
// The sequence, in its order.

const Outcome& ListReplacement::Prepare(ListProducer& producer) {
  producer_ = &producer;
  if (stage_ == Stage::Start && !Open()) return outcome_;
  if (stage_ == Stage::Opened && !Lock()) return outcome_;
  if (!OpenList()) return outcome_;
  if (missing_) {
    if (!PrepareFirstList()) return outcome_;
  } else {
    TakeLate();
    if (options_.maxBytes > 0 && old_.size > options_.maxBytes) return End(Result::Retry);
    OldList old;
    outcome_.saidBeforeRead = outcome_.events.size();
    producer.BeforeRead();
    if (!ReadList(old)) return outcome_;
    if (const uint64_t damage = producer.Damage(old)) {
      outcome_.held = damage;
      return End(Result::Held);
    }
    if (!producer.Make(old)) {
      DropLeftoverName();
      return End(Result::Unchanged);
    }
    MarkTaken();
  }
  Advance(Stage::Read, Stage::Made);
  WriteUnnamed(producer);
  return outcome_;
}

const Outcome& ListReplacement::Commit() {
  if (syncPending_ && !SyncWritten()) return outcome_;
  SyncMark();
  if (missing_) {
    if (!CommitFirstList()) return outcome_;
    return End(Result::Done);
  }
  ClearStale();
  if (!NameTemp()) return outcome_;
  if (!CheckOld()) return outcome_;
  if (!LinkBackup()) return outcome_;
  if (!Replace()) return outcome_;
  if (!Look()) return outcome_;
  DropBackupName();
  SyncFolder();
  Advance(Stage::Looked, Stage::Done);
  for (const OldCopy& c : stale_)
    if (c.to > c.from) Say(Said::LateAdded, static_cast<long long>(c.to - c.from), c.shown);
  return End(Result::Done);
}

// ---------------------------------------------------------------------------
// Prepare's steps.

bool ListReplacement::Open() {
  Advance(Stage::Start, Stage::Opened);
  const platform::Status s = context_.files.OpenFolder(paths_.directory, folder_);
  if (!s.ok()) {
    Fail(Said::ErrorOpening, s);
    End(Result::Stopped);
    return false;
  }
  return true;
}

bool ListReplacement::Lock() {
  Advance(Stage::Opened, Stage::Locked);
  if (!options_.lock) return true;
  const platform::Status s = folder_->Lock();
  if (s.ok()) return true;
  if (s.failure() == platform::Failure::Unsupported) {
    Reason(s);  // said, and on without the lock
    return true;
  }
  Fail(s.failure() == platform::Failure::Busy ? Said::AreaBusy : Said::ErrorOpening, s);
  folder_.reset();
  End(Result::Stopped);
  return false;
}

bool ListReplacement::OpenList() {
  Advance(Stage::Locked, Stage::ListOpen);
  const platform::Status s = folder_->OpenRead(kListName, platform::Share::DenyWrite, held_);
  if (s.ok()) {
    AreaNames names;
    const platform::Status spelt = NamesSpeltLike(*folder_, names);
    if (!spelt.ok()) {
      // Open, yet not to be found by its name: nothing is touched.
      held_.reset();
      Fail(Said::ErrorOpening, spelt);
      End(Result::Stopped);
      return false;
    }
    listName_ = names.list;
    backupName_ = names.backup;
    tempName_ = names.temp;
    if (!held_->Info(old_).ok()) old_ = platform::FileInfo();
    return true;
  }
  switch (s.failure()) {
    case platform::Failure::NotFound:
    case platform::Failure::NotAFile:
      // The backup and the temporary file may be the only copies: they stay.
      if (options_.firstList && s.failure() == platform::Failure::NotFound) {
        missing_ = true;
        return true;
      }
      Fail(Said::ErrorOpening, s);
      break;
    case platform::Failure::Ambiguous:
      Fail(Said::Ambiguous, s);
      break;
    case platform::Failure::IsLink:
      Fail(Said::IsALink, s);
      break;
    default:
      Fail(Said::ErrorOpening, s);
      break;
  }
  End(Result::Stopped);
  return false;
}

// No list: a first one is made, unless a backup or a temporary file stands
// there instead, which may be the only copy of a list.
bool ListReplacement::PrepareFirstList() {
  Advance(Stage::ListOpen, Stage::Read);
  std::string onDisk;
  if (folder_->Find(kBackupName, onDisk).ok()) {
    outcome_.copyInstead = paths_.backup;
    End(Result::Unchanged);
    return false;
  }
  if (folder_->Find(kTempName, onDisk).ok()) {
    // Our own first list that a run did not finish is made anew; anything else stays.
    Bytes bytes;
    std::unique_ptr<platform::File> temp;
    bool ours = false;
    if (folder_->OpenRead(kTempName, platform::Share::DenyWrite, temp).ok()) {
      platform::FileInfo info;
      if (temp->Info(info).ok() && info.size <= (1u << 20)) {
        bytes.resize(static_cast<size_t>(info.size));
        size_t filled = 0;
        bool read = true;
        while (read && filled < bytes.size()) {
          size_t got = 0;
          read = temp->ReadAt(filled, bytes.data() + filled, bytes.size() - filled, got).ok() && got > 0;
          filled += got;
        }
        ours = read && producer_->OwnFirstList(bytes);
      }
    }
    if (!ours) {
      outcome_.copyInstead = paths_.temp;
      End(Result::Unchanged);
      return false;
    }
    tempName_ = onDisk;
    staleFirstList_ = true;
  }
  OldList old;
  old.missing = true;
  if (!producer_->Make(old)) {
    End(Result::Unchanged);
    return false;
  }
  return true;
}

// An old list that another program wrote to after the run that made it:
// that run kept the count of the bytes its new list took. What stands
// beyond it is taken as lines appended to the list read now.
void ListReplacement::TakeLate() {
  Advance(Stage::ListOpen, Stage::LateTaken);
  for (const std::string* name : {&backupName_, &tempName_}) {
    OldCopy c;
    c.name = *name;
    c.shown = name == &backupName_ ? paths_.backup : paths_.temp;
    uint64_t taken = 0;
    // A second name of the list itself is no old list; a file without the
    // count (our own temporary files never have one) gives nothing, and no
    // handle of ours is kept on it, which might keep it from being deleted.
    if (!folder_->OpenRead(c.name, platform::Share::DenyNone, c.file).ok() || !c.file->Info(c.info).ok() ||
        c.info.SameFile(old_) || !c.file->GetMark(kTakenMark, taken).ok())
      continue;
    // Both names of one old list, where a run ended right after its exchange: taken once.
    bool again = false;
    for (const OldCopy& other : stale_) again = again || other.info.SameFile(c.info);
    if (again) continue;
    if (c.info.size > taken) {
      c.from = taken;
      c.to = c.info.size;
    }
    stale_.push_back(std::move(c));
  }
}

bool ListReplacement::ReadList(OldList& old) {
  Advance(Stage::LateTaken, Stage::Read);
  // The size when it was opened; a list may still grow or shrink while it is
  // read, and what was read is what counts.
  const uint64_t size = old_.size;
  old.bytes.resize(static_cast<size_t>(size) + 1);
  WorkPool* const pool = size >= kReadPartLeast * 2 ? context_.pool : nullptr;
  const uint64_t part = ReadPartOf(size, pool ? pool->threads() : 1);
  const size_t parts = static_cast<size_t>((size + part - 1) / part);
  std::vector<uint64_t> got(parts, 0);
  std::vector<platform::Status> failed(parts);
  // The digest of each whole block and the first 0x1A of each part, taken
  // right after the part's read, while its bytes are in the cache.
  static_assert(kReadPart % kDigestBlock == 0 && kReadPartLeast % kDigestBlock == 0);
  std::vector<uint64_t> digests(DigestBlocksOf(size));
  std::vector<uint8_t> digested(digests.size(), 0);
  std::vector<uint64_t> eof(parts, UINT64_MAX);
  ForEachPart(pool, parts, [&](size_t k) {
    const uint64_t begin = static_cast<uint64_t>(k) * part;
    const uint64_t end = std::min<uint64_t>(begin + part, size);
    uint64_t at = begin;
    while (at < end) {
      size_t n = 0;
      const platform::Status s = held_->ReadAt(at, old.bytes.data() + at, static_cast<size_t>(end - at), n);
      if (!s.ok()) {
        failed[k] = s;
        break;
      }
      if (n == 0) break;
      at += n;
    }
    got[k] = at - begin;
    for (uint64_t b = begin; b + kDigestBlock <= at; b += kDigestBlock) {
      digests[static_cast<size_t>(b / kDigestBlock)] = BlockDigestOf(old.bytes.data() + b, kDigestBlock);
      digested[static_cast<size_t>(b / kDigestBlock)] = 1;
    }
    if (at > begin)
      if (const void* mark = std::memchr(old.bytes.data() + begin, platform::kEndOfFile, static_cast<size_t>(at - begin)))
        eof[k] = static_cast<uint64_t>(static_cast<const uint8_t*>(mark) - old.bytes.data());
  });
  platform::Status error;
  uint64_t filled = 0;
  for (size_t k = 0; k < parts && error.ok(); ++k) {
    if (!failed[k].ok()) error = failed[k];
    filled += got[k];
    if (got[k] < std::min<uint64_t>(part, size - static_cast<uint64_t>(k) * part)) break;  // it ended here
  }
  // What was added behind it meanwhile, to the end; the one byte of room
  // behind the size shows whether there is any.
  if (error.ok() && filled == size) {
    for (;;) {
      if (old.bytes.size() == filled)
        old.bytes.resize(static_cast<size_t>(filled + std::max<uint64_t>(filled / 4, kReadBlock)));
      size_t n = 0;
      error = held_->ReadAt(filled, old.bytes.data() + filled, static_cast<size_t>(old.bytes.size() - filled), n);
      if (!error.ok() || n == 0) break;
      filled += n;
    }
  }
  Bytes late;
  for (size_t k = 0; error.ok() && k < stale_.size(); ++k) {
    const OldCopy& c = stale_[k];
    size_t have = late.size();
    late.resize(have + static_cast<size_t>(c.to - c.from));
    for (uint64_t at = c.from; error.ok() && at < c.to;) {
      size_t n = 0;
      error = c.file->ReadAt(at, late.data() + have, static_cast<size_t>(c.to - at), n);
      if (error.ok() && n == 0)
        error = platform::Status(platform::Failure::Other, 0, c.file->path(), "it became shorter while it was read");
      have += n;
      at += n;
    }
  }
  if (!error.ok()) {
    old.bytes.clear();
    Fail(Said::ErrorReading, error);
    End(Result::Stopped);
    return false;
  }
  old.bytes.resize(static_cast<size_t>(filled));
  // The blocks not yet taken: a last one cut short, what was added meanwhile.
  digests.resize(DigestBlocksOf(filled));
  digested.resize(digests.size(), 0);
  for (size_t b = 0; b < digests.size(); ++b) {
    if (digested[b]) continue;
    const uint64_t at = static_cast<uint64_t>(b) * kDigestBlock;
    digests[b] = BlockDigestOf(old.bytes.data() + at, static_cast<size_t>(std::min<uint64_t>(kDigestBlock, filled - at)));
  }
  oldDigest_ = CombineBlockDigests(digests, filled);
  // The text ends at the first 0x1A of the parts read whole, else of the rest.
  uint64_t textEnd = filled;
  uint64_t scanned = 0;
  for (size_t k = 0; k < parts && scanned < filled; ++k) {
    if (eof[k] != UINT64_MAX) {
      textEnd = eof[k];
      break;
    }
    scanned += got[k];
    if (got[k] < part) break;
  }
  if (textEnd == filled && scanned < filled)
    if (const void* mark = std::memchr(old.bytes.data() + scanned, platform::kEndOfFile, static_cast<size_t>(filled - scanned)))
      textEnd = static_cast<uint64_t>(static_cast<const uint8_t*>(mark) - old.bytes.data());
  old.textEnd = static_cast<size_t>(textEnd);
  platform::FileInfo after;
  if (held_->Info(after).ok()) old_ = after;
  old_.size = filled;  // what was read is what is compared with later
  if (!late.empty()) {
    // At the end of the text, on a line of its own.
    const size_t end = old.textEnd;
    size_t last = end;
    while (last > 0 && old.bytes[last - 1] == platform::kCr) --last;
    Bytes insert;
    if (last > 0 && old.bytes[last - 1] != platform::kLf) insert = {platform::kCr, platform::kLf};
    insert.insert(insert.end(), late.begin(), late.end());
    old.bytes.insert(old.bytes.begin() + static_cast<std::ptrdiff_t>(end), insert.begin(), insert.end());
    old.textEnd = TextEnd(old.bytes);
  }
  return true;
}

// Nothing to write: what a run killed right after its exchange left, the
// temporary name as a second name of the backup, goes all the same.
void ListReplacement::DropLeftoverName() {
  if (!options_.lock) return;
  platform::FileInfo temp, backup;
  if (folder_->Stat(tempName_, false, temp).ok() && temp.type == platform::NodeType::File &&
      folder_->Stat(backupName_, false, backup).ok() && backup.SameFile(temp) && !temp.SameFile(old_))
    folder_->Delete(tempName_);
}

bool ListReplacement::WriteUnnamed(ListProducer& producer) {
  Advance(Stage::Made, Stage::Written);
  // Where the folder has no files without a name, the new list waits in
  // memory for its name at the commit.
  if (!folder_->CreateUnnamed(temp_).ok()) {
    temp_.reset();
    SyncMark();
    return true;
  }
  tempIsOurs_ = tempUnnamed_ = true;
  if (!temp_->Info(tempInfo_).ok() || (held_ && !temp_->TakeOwnerAndMode(old_).ok())) {
    DeleteOurTemp();
    SyncMark();
    return true;
  }
  platform::Status s = producer.Write(*temp_);
  if (s.ok() && options_.syncLater) {
    syncPending_ = true;
    return true;
  }
  if (s.ok()) s = temp_->Sync();
  SyncMark();
  return Written(s);
}

bool ListReplacement::SyncWritten() {
  if (!syncPending_) return outcome_.result == Result::Done;
  syncPending_ = false;
  const platform::Status s = temp_->Sync();
  SyncMark();
  return Written(s);
}

// The end of writing the new list, with or without a name: `s` says how its write
// and sync went.
bool ListReplacement::Written(platform::Status s) {
  platform::FileInfo made;
  if (s.ok()) s = temp_->Info(made);
  if (!s.ok()) {
    Fail(Said::ErrorWritingTemp, s);
    DeleteOurTemp();
    End(Result::Stopped);
    return false;
  }
  tempInfo_ = made;
  tempComplete_ = true;
  return true;
}

// ---------------------------------------------------------------------------
// Commit's steps.

void ListReplacement::ClearStale() {
  Advance(Stage::Written, Stage::Cleared);
  // Only now that the list is open: without it these may be the only copies.
  // An old list that another program still writes to, or wrote to since its
  // late bytes were taken, stays: as the backup, this run then makes no
  // backup of its own; as the temporary file, the name cannot be had, a stop.
  for (const std::string* name : {&backupName_, &tempName_}) {
    platform::Status s;
    const OldCopy* copy = nullptr;
    for (const OldCopy& c : stale_)
      if (c.name == *name) copy = &c;
    platform::FileInfo now;
    if (copy && copy->file->Info(now).ok() && now.size != copy->info.size)
      s = platform::Status(platform::Failure::Busy, 0, copy->file->path(), "written to by another program meanwhile");
    else
      s = folder_->DeleteUnlessWritten(*name);
    if (s.failure() != platform::Failure::Busy) continue;
    Say(Said::OldListHeldOpen, 0, name == &backupName_ ? paths_.backup : paths_.temp);
    Reason(s);
    if (name == &backupName_) staleKept_ = true;
  }
}

bool ListReplacement::NameTemp() {
  Advance(Stage::Cleared, Stage::Named);
  if (tempUnnamed_) {
    const platform::Status s = folder_->GiveName(*temp_, tempName_);
    if (!s.ok()) {
      Fail(Said::ErrorOpeningTemp, s);
      outcome_.nameFailed = true;
      DeleteOurTemp();
      End(Result::Stopped);
      return false;
    }
    tempUnnamed_ = false;
    return true;
  }
  platform::Status s = CreateNamedTemp();
  if (!s.ok()) {
    Fail(Said::ErrorOpeningTemp, s);
    outcome_.nameFailed = true;
    End(Result::Stopped);
    return false;
  }
  if (held_) {
    s = temp_->TakeOwnerAndMode(old_);
    if (!s.ok()) {
      Fail(Said::ErrorWritingTemp, s);
      outcome_.nameFailed = true;
      DeleteOurTemp();
      End(Result::Stopped);
      return false;
    }
  }
  s = producer_->Write(*temp_);
  if (s.ok()) s = temp_->Sync();
  return Written(s);
}

// The temporary file made under its name, where the folder has no files
// without a name: known as ours by its identity, or gone again.
platform::Status ListReplacement::CreateNamedTemp() {
  platform::Status s = folder_->CreateNew(tempName_, platform::Share::DenyReadWrite, temp_);
  if (!s.ok()) return s;
  tempIsOurs_ = true;
  s = temp_->Info(tempInfo_);
  if (!s.ok()) {
    // Made by us this moment, in a folder that we hold: the name is ours.
    temp_.reset();
    folder_->Delete(tempName_);
    tempIsOurs_ = false;
  }
  return s;
}

// Did another program change the list since it was read? An append is no
// stop: its bytes are kept at the look. The name must still be the file read.
bool ListReplacement::CheckOld() {
  Advance(Stage::Named, Stage::Checked);
  platform::FileInfo now;
  platform::Status unknown;
  if (LookAtOld(now, &unknown) == Change::Other || !Refers(listName_, old_, &unknown)) {
    StopChanged(unknown);
    DeleteOurTemp();
    End(Result::Stopped);
    return false;
  }
  return true;
}

bool ListReplacement::LinkBackup() {
  Advance(Stage::Checked, Stage::Linked);
  if (staleKept_) {
    linked_ = false;
    return true;
  }
  // The old list gets its backup name as a second name: SFFILES.BBS is never missing.
  const platform::Status s = folder_->Link(listName_, backupName_);
  if (s.failure() == platform::Failure::Unsupported) {
    linked_ = false;
    return true;
  }
  if (!s.ok()) {
    Fail(Said::ErrorCreatingBackup, s);
    DeleteOurTemp();
    End(Result::Stopped);
    return false;
  }
  linked_ = true;
  platform::Status unknown;
  if (!Refers(backupName_, old_, &unknown) || !Refers(listName_, old_, &unknown) ||
      !Refers(tempName_, tempInfo_, &unknown)) {
    StopChanged(unknown);
    SayWhereCopiesAre();
    End(Result::Stopped);
    return false;
  }
  return true;
}

bool ListReplacement::Replace() {
  Advance(Stage::Linked, Stage::Replaced);
  return ReplaceByExchange();
}

// The two names swap at once; what came out under the temporary name must
// be the old list, or another program put its own list in meanwhile.
bool ListReplacement::ReplaceByExchange() {
  platform::Status s = folder_->Exchange(tempName_, listName_);
  if (s.failure() == platform::Failure::Unsupported) {
    if (linked_) return ReplaceByRename();
    if (staleKept_) {
      // No second name for the old list to stand under while the new one goes in.
      Fail(Said::ErrorCreatingBackup, s);
      DeleteOurTemp();
      End(Result::Stopped);
      return false;
    }
    return ReplaceByRenames();
  }
  if (!s.ok()) return NotReplaced(s);
  platform::FileInfo out;
  const platform::Status looked = folder_->Stat(tempName_, false, out);
  if (looked.ok() && out.type == platform::NodeType::File && out.SameFile(old_)) {
    if (linked_) {
      // The old list keeps its backup name; this second name goes.
      const platform::Status gone = folder_->Delete(tempName_);
      if (!gone.ok()) {
        Say(Said::OldListKept, 0, paths_.temp);
        Reason(gone);
      }
      oldName_ = backupName_;
    } else if (!staleKept_) {
      const platform::Status named = folder_->Rename(tempName_, backupName_);
      oldName_ = named.ok() ? backupName_ : tempName_;
      if (!named.ok()) {
        Say(Said::OldListKept, 0, paths_.temp);
        Reason(named);
      }
    } else {
      oldName_ = tempName_;
    }
    tempIsOurs_ = false;
    return true;
  }
  // Another program's file, or one that cannot be looked at: the swap is
  // undone, and that file stays where it was.
  StopChanged(looked.ok() ? platform::Status() : looked);
  const platform::Status back = folder_->Exchange(tempName_, listName_);
  if (back.ok()) {
    // What the temporary name held before the swap is ours again.
    Say(Said::NewListKept);
  } else {
    // The new list stays in place; beside it whatever came out.
    Reason(back);
    Say(looked.ok() ? Said::OtherListKept : Said::OldListKept, 0, paths_.temp);
  }
  tempIsOurs_ = false;
  if (linked_ && Holding(listName_, old_) != Holds::Yes && Holding(backupName_, old_) != Holds::No)
    Say(Said::OldListKept);
  End(Result::Stopped);
  return false;
}

// The exchange or the replacing rename failed: where the old list never
// left, its second name and our file go; else every copy is said.
bool ListReplacement::NotReplaced(const platform::Status& s) {
  Fail(Said::ErrorCreatingList, s);
  if (Refers(listName_, old_)) {
    if (linked_ && Refers(backupName_, old_)) folder_->Delete(backupName_);
    DeleteOurTemp();
  } else {
    SayWhereCopiesAre();
  }
  End(Result::Stopped);
  return false;
}

// No exchange here: one replacing rename puts the new list in place.
bool ListReplacement::ReplaceByRename() {
  const platform::Status s = folder_->Replace(tempName_, listName_);
  if (!s.ok()) return NotReplaced(s);
  oldName_ = backupName_;
  tempIsOurs_ = false;
  return true;
}

// Neither hard links nor an exchange: the two renames that never replace.
bool ListReplacement::ReplaceByRenames() {
  platform::Status s = folder_->Rename(listName_, backupName_);
  if (!s.ok()) {
    Fail(Said::ErrorCreatingBackup, s);
    DeleteOurTemp();
    End(Result::Stopped);
    return false;
  }
  s = folder_->Rename(tempName_, listName_);
  if (!s.ok()) {
    Fail(Said::ErrorCreatingList, s);
    const platform::Status back = folder_->Rename(backupName_, listName_);
    if (!back.ok()) {
      // Every copy keeps its name, and the messages say where each is.
      Fail(Said::OldListNotPutBack, back);
      if (Refers(tempName_, tempInfo_)) Say(Said::NewListKept);
    } else {
      DeleteOurTemp();
    }
    End(Result::Stopped);
    return false;
  }
  oldName_ = backupName_;
  tempIsOurs_ = false;
  return true;
}

// After the new list is in place: what was appended to the old one meanwhile.
bool ListReplacement::Look() {
  Advance(Stage::Replaced, Stage::Looked);
  platform::FileInfo now;
  platform::Status unknown;
  switch (LookAtOld(now, &unknown)) {
    case Change::None:
      break;
    case Change::Grew:
      if (!KeepAppended(old_.size, now.size)) {
        End(Result::Stopped);
        return false;
      }
      RecordTaken(now.size);
      break;
    case Change::Other:
      PutBackChanged(linked_, unknown);
      End(Result::Stopped);
      return false;
  }
  return true;
}

// With /NB, or where an old backup had to stay: the old list's last name goes,
// unless another program still writes to it.
void ListReplacement::DropBackupName() {
  if (staleKept_) {
    // The kept backup's late bytes are in the new list now.
    for (OldCopy& c : stale_)
      if (c.name == backupName_ && c.to > c.from && c.file->SetMark(kTakenMark, c.to).ok()) c.file->Sync();
  } else if (options_.backup) {
    return;
  }
  if (oldName_.empty()) return;
  platform::Status s;
  if (Refers(oldName_, old_, &s)) s = folder_->DeleteUnlessWritten(oldName_);
  const std::string shown = oldName_ == backupName_ ? paths_.backup : paths_.temp;
  if (s.failure() == platform::Failure::Busy) {
    Say(Said::OldListHeldOpen, 0, shown);
    Reason(s);
  } else if (!s.ok() && s.failure() != platform::Failure::NotFound) {
    // The new list is in place: a name that cannot be checked or removed stays, and is said.
    Say(Said::OldListKept, 0, shown);
    Reason(s);
  }
}

bool ListReplacement::CommitFirstList() {
  Advance(Stage::Written, Stage::Cleared);
  if (staleFirstList_) {
    folder_->Delete(tempName_);
    Say(Said::FirstListRedone);
  }
  Advance(Stage::Cleared, Stage::Named);
  if (tempUnnamed_) {
    // Named at once as the list: never replacing one that appeared
    // meanwhile, and nothing is left behind if the run ends here.
    platform::Status s = folder_->GiveName(*temp_, listName_);
    if (!s.ok()) {
      Fail(Said::ErrorCreatingFirstList, s);
      if (folder_->GiveName(*temp_, tempName_).ok()) Say(Said::NewListKept);
      tempIsOurs_ = false;
      End(Result::Stopped);
      return false;
    }
  } else {
    platform::Status s = CreateNamedTemp();
    if (!s.ok()) {
      Fail(Said::ErrorOpeningTemp, s);
      End(Result::Stopped);
      return false;
    }
    s = producer_->Write(*temp_);
    if (s.ok()) s = temp_->Sync();
    if (!s.ok()) {
      Fail(Said::ErrorWritingTemp, s);
      DeleteOurTemp();
      End(Result::Stopped);
      return false;
    }
    tempComplete_ = true;
    s = folder_->Rename(tempName_, listName_);
    if (!s.ok()) {
      Fail(Said::ErrorCreatingFirstList, s);
      tempIsOurs_ = false;  // it holds the only copy of the new entries
      Say(Said::NewListKept);
      End(Result::Stopped);
      return false;
    }
  }
  tempIsOurs_ = false;
  temp_.reset();
  SyncFolder();
  stage_ = Stage::Done;
  return true;
}

void ListReplacement::SyncFolder() {
  if (context_.folderSyncs) {
    context_.folderSyncs->Sync(paths_.directory);
  } else if (const platform::Status s = folder_->Sync(); !s.ok()) {
    // The area is done all the same; standard error says what that means.
    Event e;
    e.hasReason = true;
    e.reasonPath = s.path();
    e.reason = s.reason() + text::kFolderNotDurable;
    outcome_.events.push_back(std::move(e));
  }
  temp_.reset();
  held_.reset();
}

// ---------------------------------------------------------------------------
// Helpers.

bool ListReplacement::Refers(const std::string& name, const platform::FileInfo& expected, platform::Status* failure) {
  platform::FileInfo now;
  const platform::Status s = folder_->Stat(name, false, now);
  if (!s.ok() && failure && s.failure() != platform::Failure::NotFound) *failure = s;
  return s.ok() && now.type == platform::NodeType::File && now.SameFile(expected);
}

ListReplacement::Holds ListReplacement::Holding(const std::string& name, const platform::FileInfo& expected) {
  platform::Status unknown;
  if (Refers(name, expected, &unknown)) return Holds::Yes;
  return unknown.ok() ? Holds::No : Holds::Unknown;
}

bool ListReplacement::HeldBeginsWith(uint64_t size, uint64_t digest) {
  // Block by block, as ReadList's digest was made.
  Bytes block(static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(size, 1), kDigestBlock)));
  std::vector<uint64_t> digests;
  for (uint64_t at = 0; at < size;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kDigestBlock, size - at));
    size_t filled = 0;
    while (filled < want) {
      size_t got = 0;
      if (!held_->ReadAt(at + filled, block.data() + filled, want - filled, got).ok() || got == 0) return false;
      filled += got;
    }
    digests.push_back(BlockDigestOf(block.data(), want));
    at += want;
  }
  return CombineBlockDigests(digests, size) == digest;
}

ListReplacement::Change ListReplacement::LookAtOld(platform::FileInfo& now, platform::Status* failure) {
  const platform::Status info = held_->Info(now);
  if (!info.ok()) {
    if (failure) *failure = info;
    return Change::Other;
  }
  if (now.size < old_.size) return Change::Other;
  if (now.size == old_.size) {
    // A writer's time may show before its bytes do, and a coarse time may not
    // show at all: only the bytes tell.
    if (now.mtimeNs == old_.mtimeNs && !IsCoarse(old_.mtimeNs)) return Change::None;
    return HeldBeginsWith(old_.size, oldDigest_) ? Change::None : Change::Other;
  }
  // Grown: an append, as long as the bytes that were read still stand first.
  if (!HeldBeginsWith(old_.size, oldDigest_)) return Change::Other;
  return Change::Grew;
}

void ListReplacement::DeleteOurTemp() {
  if (!tempIsOurs_ || !folder_) return;
  const platform::FileInfo ours = tempInfo_;
  temp_.reset();
  tempIsOurs_ = false;
  if (tempUnnamed_) {
    tempUnnamed_ = false;
    return;  // it vanishes as it closes
  }
  platform::Status unknown;
  bool gone = false;
  if (Refers(tempName_, ours, &unknown)) {
    unknown = folder_->Delete(tempName_);
    gone = unknown.ok();
  } else {
    gone = unknown.ok();  // not there, or another program's by now: not ours to remove
  }
  // A complete new list that could not be checked or removed stays, and is said.
  if (!gone && tempComplete_) Say(Said::NewListKept);
}

// Each copy that is not under the list's name, wherever it may be: a name
// that cannot be checked is said as well, since it was ours last.
void ListReplacement::SayWhereCopiesAre() {
  if (Holding(listName_, old_) != Holds::Yes && Holding(backupName_, old_) != Holds::No) Say(Said::OldListKept);
  if (tempComplete_ && Holding(listName_, tempInfo_) != Holds::Yes && Holding(tempName_, tempInfo_) != Holds::No)
    Say(Said::NewListKept);
}

bool ListReplacement::KeepAppended(uint64_t from, uint64_t to) {
  std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(to - from, kReadBlock)));
  platform::Status s;
  uint64_t at = from;
  while (at < to && s.ok()) {
    size_t got = 0;
    s = held_->ReadAt(at, block.data(), static_cast<size_t>(std::min<uint64_t>(block.size(), to - at)), got);
    if (s.ok() && got == 0) break;
    // Behind what others may have added to the new list since it went in place.
    if (s.ok()) s = temp_->Append(block.data(), got);
    at += got;
  }
  if (s.ok() && at < to)
    s = platform::Status(platform::Failure::Other, 0, held_->path(), "the list became shorter while it was read");
  if (s.ok()) s = temp_->Sync();
  if (!s.ok()) {
    Fail(Said::AppendNotKept, s);
    SayWhereCopiesAre();
    return false;
  }
  Say(Said::AppendKept, static_cast<long long>(to - from));
  return true;
}

// Kept with the old file while it is prepared, before any name changes, so
// that a cut that keeps the swap of names keeps this too: what is written to
// it afterwards shows beyond the count, whatever happens next. Its sync waits
// with the new list's, off the area's turn; a mark left on a list that no
// commit followed is set anew by the next run that prepares it.
void ListReplacement::MarkTaken() { markPending_ = held_ && held_->SetMark(kTakenMark, old_.size).ok(); }

void ListReplacement::SyncMark() {
  if (!markPending_) return;
  markPending_ = false;
  held_->Sync();
}

void ListReplacement::RecordTaken(uint64_t taken) {
  // Where no mark can be kept, nothing protects what is written later: the
  // manual page says so. A mark is made durable by its file's sync, which
  // on a file not written to waits for nothing else.
  if (held_->SetMark(kTakenMark, taken).ok()) held_->Sync();
}

// The old list was changed otherwise than by an append.
void ListReplacement::StopChanged(const platform::Status& unknown) {
  if (!unknown.ok()) {
    // The check itself failed: nothing is known to have changed.
    Fail(Said::ErrorChecking, unknown);
    return;
  }
  Fail(Said::ListChanged, held_->path(), platform::reason::kChanged);
}

// ... after the new list went in place: the changed list goes back under its
// name, and ours keeps the temporary name.
bool ListReplacement::PutBackChanged(bool linked, const platform::Status& unknown) {
  StopChanged(unknown);
  if (oldName_ == tempName_) {
    // The old list kept the temporary name: one swap puts both back.
    const platform::Status s = folder_->Exchange(tempName_, listName_);
    if (!s.ok()) Reason(s);
  } else if (Refers(listName_, tempInfo_) && Refers(backupName_, old_)) {
    const platform::Status s = linked ? folder_->Link(listName_, tempName_) : folder_->Rename(listName_, tempName_);
    if (s.ok()) {
      const platform::Status back =
          linked ? folder_->Replace(backupName_, listName_) : folder_->Rename(backupName_, listName_);
      if (!back.ok()) Reason(back);
    } else {
      Reason(s);
    }
  }
  SayWhereCopiesAre();
  return false;
}

void ListReplacement::Abandon() noexcept {
  try {
    if (stage_ < Stage::Linked) DeleteOurTemp();
  } catch (...) {
    // nothing more can be done; every list is complete under its name
  }
}

}  // namespace common
