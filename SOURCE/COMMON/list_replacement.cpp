#include "list_replacement.h"

#include <algorithm>

#include "area_names.h"
#include "digest.h"
#include "parallel.h"
#include "program_texts.h"
#include "replacement_texts.h"
#include "say.h"

namespace common {
namespace {

constexpr size_t kReadBlock = 1 << 20;
// A list is read in parts of this size, on several threads when there are.
constexpr uint64_t kReadPart = 8 << 20;

// A time with no part below the second comes from a file system whose
// timestamps cannot tell two writes within one second apart.
bool IsCoarse(int64_t timeNs) { return timeNs % 1000000000 == 0; }

}  // namespace

ListReplacement::ListReplacement(const Context& context, const AreaPaths& paths, bool keepBackup)
    : context_(context),
      paths_(paths),
      keepBackup_(keepBackup),
      listName_(kListName),
      backupName_(kBackupName),
      tempName_(kTempName) {}

// Files first, the folder (and with it the lock) last.
ListReplacement::~ListReplacement() {
  temp_.reset();
  held_.reset();
  folder_.reset();
}

void ListReplacement::Out(std::string_view text) {
  if (midLine_) Say(context_.console, "\n");
  midLine_ = false;
  Say(context_.console, text);
}
void ListReplacement::OutLine(std::string_view text) {
  Out(text);
  Say(context_.console, "\n");
}

void ListReplacement::Fail(const platform::Status& status) {
  lastFailure_ = status.failure();
  Complain(context_.console, context_.program, status);
}
void ListReplacement::Fail(const std::string& path, const char* reason) {
  lastFailure_ = platform::Failure::Other;
  Complain(context_.console, context_.program, path, reason);
}

bool ListReplacement::LockArea() { return OpenArea(true); }

bool ListReplacement::OpenArea(bool lock) {
  platform::Status s = context_.files.OpenFolder(paths_.directory, folder_);
  if (!s.ok()) {
    Out(Fill(text::kErrorOpening, paths_.list));
    Fail(s);
    return false;
  }
  return !lock || TakeLock();
}

bool ListReplacement::TakeLock() {
  platform::Status s = folder_->Lock();
  if (s.ok()) return true;
  if (s.failure() == platform::Failure::Unsupported) {
    Fail(s);  // said, and on without the lock
    return true;
  }
  if (s.failure() == platform::Failure::Busy)
    OutLine(Fill(text::kAreaBusy, paths_.directory) + text::kHaltingSuffix);
  else
    Out(Fill(text::kErrorOpening, paths_.list));
  Fail(s);
  folder_.reset();
  return false;
}

ListReplacement::Found ListReplacement::OpenList() {
  platform::Status s = folder_->OpenRead(kListName, platform::Share::DenyWrite, held_);
  if (s.ok()) {
    AreaNames names;
    const platform::Status spelt = NamesSpeltLike(*folder_, names);
    if (!spelt.ok()) {
      // Open, yet not to be found by its name: nothing is touched.
      held_.reset();
      Out(Fill(text::kErrorOpening, paths_.list));
      Fail(spelt);
      return Found::Stopped;
    }
    listName_ = names.list;
    backupName_ = names.backup;
    tempName_ = names.temp;
    if (!held_->Info(old_).ok()) old_ = platform::FileInfo();
    return Found::List;
  }
  switch (s.failure()) {
    case platform::Failure::NotFound:
    case platform::Failure::NotAFile:
      missing_ = std::move(s);
      return Found::Missing;
    case platform::Failure::Ambiguous:
      Out(Fill(text::kAmbiguous, paths_.list));
      break;
    case platform::Failure::IsLink:
      Out(Fill(text::kIsALink, paths_.list));
      break;
    default:
      Out(Fill(text::kErrorOpening, paths_.list));
      break;
  }
  Fail(s);
  return Found::Stopped;
}

void ListReplacement::SayMissing() {
  Out(Fill(text::kErrorOpening, paths_.list));
  Fail(missing_);
}

std::string ListReplacement::CopyInsteadOfList() {
  std::string onDisk;
  if (folder_->Find(kBackupName, onDisk).ok()) return paths_.backup;
  if (folder_->Find(kTempName, onDisk).ok()) return paths_.temp;
  return std::string();
}

bool ListReplacement::ReadList(OldList& old, bool midLine) {
  // The size when it was opened; a list may still grow or shrink while it is
  // read, and what was read is what counts.
  const uint64_t size = old_.size;
  old.bytes.resize(static_cast<size_t>(size) + 1);
  const size_t parts = static_cast<size_t>((size + kReadPart - 1) / kReadPart);
  std::vector<uint64_t> got(parts, 0);
  std::vector<platform::Status> failed(parts);
  ForEachPart(size >= kReadPart * 2 ? context_.pool : nullptr, parts, [&](size_t k) {
    const uint64_t begin = static_cast<uint64_t>(k) * kReadPart;
    const uint64_t end = std::min<uint64_t>(begin + kReadPart, size);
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
  });
  platform::Status error;
  uint64_t filled = 0;
  for (size_t k = 0; k < parts && error.ok(); ++k) {
    if (!failed[k].ok()) error = failed[k];
    filled += got[k];
    if (got[k] < std::min<uint64_t>(kReadPart, size - static_cast<uint64_t>(k) * kReadPart)) break;  // it ended here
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
  if (!error.ok()) {
    old.bytes.clear();
    if (midLine) midLine_ = true;
    Out(Fill(text::kErrorReadingList, paths_.list));
    Fail(error);
    DeleteOurTemp();
    return false;
  }
  old.bytes.resize(static_cast<size_t>(filled));
  old.digest = ListDigest(old.bytes.data(), filled, context_.pool);
  platform::FileInfo after;
  if (held_->Info(after).ok()) old_ = after;
  old_.size = filled;  // what was read is what is compared with later
  old.info = old_;
  oldDigest_ = old.digest;
  return true;
}

void ListReplacement::ClearStale() {
  // Only now that the list is open: without it these may be the only copies.
  folder_->Delete(backupName_);
  folder_->Delete(tempName_);
}

bool ListReplacement::CreateTemp() {
  const platform::Status s = folder_->CreateNew(tempName_, platform::Share::DenyReadWrite, temp_);
  if (!s.ok()) {
    Out(Fill(text::kErrorOpeningTemp, paths_.temp));
    OutLine(text::kProgramHalting);
    Fail(s);
    return false;
  }
  tempIsOurs_ = true;
  const platform::Status known = temp_->Info(tempInfo_);
  if (!known.ok()) {
    // Made by us this moment, in a folder that we hold: the name is ours.
    Out(Fill(text::kErrorOpeningTemp, paths_.temp));
    OutLine(text::kProgramHalting);
    Fail(known);
    temp_.reset();
    folder_->Delete(tempName_);
    tempIsOurs_ = false;
    return false;
  }
  if (held_) {
    const platform::Status mode = temp_->TakeOwnerAndMode(old_);
    if (!mode.ok()) {
      Out(Fill(text::kErrorWritingTemp, paths_.temp));
      Fail(mode);
      DeleteOurTemp();
      return false;
    }
  }
  return true;
}

bool ListReplacement::CreateUnnamedTemp() {
  if (!folder_->CreateUnnamed(temp_).ok()) return false;
  tempIsOurs_ = tempUnnamed_ = true;
  if (!temp_->Info(tempInfo_).ok() || (held_ && !temp_->TakeOwnerAndMode(old_).ok())) {
    DeleteOurTemp();
    return false;
  }
  return true;
}

bool ListReplacement::NameTemp() {
  const platform::Status s = folder_->GiveName(*temp_, tempName_);
  if (!s.ok()) {
    Out(Fill(text::kErrorOpeningTemp, paths_.temp));
    OutLine(text::kProgramHalting);
    Fail(s);
    DeleteOurTemp();
    return false;
  }
  tempUnnamed_ = false;
  return true;
}

void ListReplacement::SyncFolder() {
  if (context_.folderSyncs)
    context_.folderSyncs->Sync(paths_.directory);
  else
    folder_->Sync();
}

bool ListReplacement::FinishTemp(platform::TextWriter& writer) {
  return FinishTemp(writer.Flush() ? platform::Status() : writer.status());
}

bool ListReplacement::FinishTemp(const platform::Status& written) {
  platform::Status s = written.ok() ? temp_->Sync() : written;
  platform::FileInfo made;
  if (s.ok()) s = temp_->Info(made);
  if (s.ok()) tempInfo_ = made;
  if (!s.ok()) {
    Out(Fill(text::kErrorWritingTemp, paths_.temp));
    Fail(s);
    DeleteOurTemp();
    return false;
  }
  tempComplete_ = true;
  return true;
}

bool ListReplacement::Refers(const std::string& name, const platform::FileInfo& expected, platform::Status* failure) {
  platform::FileInfo now;
  const platform::Status s = folder_->Stat(name, false, now);
  if (!s.ok() && failure && s.failure() != platform::Failure::NotFound) *failure = s;
  return s.ok() && now.type == platform::NodeType::File && now.SameFile(expected);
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
    if (now.mtimeNs != old_.mtimeNs) return Change::Other;
    // Where the time cannot tell, a same-size edit shows only in the bytes.
    if (IsCoarse(old_.mtimeNs) && !HeldBeginsWith(old_.size, oldDigest_)) return Change::Other;
    return Change::None;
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
  if (!gone && tempComplete_) Out(Fill(text::kNewListKept, paths_.temp));
}

ListReplacement::Holds ListReplacement::Holding(const std::string& name, const platform::FileInfo& expected) {
  platform::Status unknown;
  if (Refers(name, expected, &unknown)) return Holds::Yes;
  return unknown.ok() ? Holds::No : Holds::Unknown;
}

// Each copy that is not under the list's name, wherever it may be: a name
// that cannot be checked is said as well, since it was ours last.
void ListReplacement::SayWhereCopiesAre() {
  if (Holding(listName_, old_) != Holds::Yes && Holding(backupName_, old_) != Holds::No)
    Out(Fill(text::kOldListKept, paths_.backup));
  if (tempComplete_ && Holding(listName_, tempInfo_) != Holds::Yes && Holding(tempName_, tempInfo_) != Holds::No)
    Out(Fill(text::kNewListKept, paths_.temp));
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
  if (s.ok() && at < to) s = platform::Status(platform::Failure::Other, 0, held_->path(), "the list became shorter while it was read");
  if (s.ok()) s = temp_->Sync();
  if (!s.ok()) {
    Out(Fill(text::kAppendNotKept, paths_.list));
    Fail(s);
    SayWhereCopiesAre();
    return false;
  }
  Out(Fill(Fill(text::kAppendKept, static_cast<long long>(to - from)), paths_.list));
  return true;
}

// The old list was changed otherwise than by an append after the new one
// went in place: the changed list goes back under its name, and ours keeps
// the temporary name.
void ListReplacement::StopChanged(const platform::Status& unknown) {
  if (!unknown.ok()) {
    // The check itself failed: nothing is known to have changed.
    Out(Fill(text::kErrorChecking, paths_.list));
    Fail(unknown);
    return;
  }
  Out(Fill(text::kListChanged, paths_.list));
  Fail(held_->path(), platform::reason::kChanged);
}

bool ListReplacement::PutBackChanged(bool linked, const platform::Status& unknown) {
  StopChanged(unknown);
  if (Refers(listName_, tempInfo_) && Refers(backupName_, old_)) {
    const platform::Status s = linked ? folder_->Link(listName_, tempName_) : folder_->Rename(listName_, tempName_);
    if (s.ok()) {
      const platform::Status back = linked ? folder_->Replace(backupName_, listName_) : folder_->Rename(backupName_, listName_);
      if (!back.ok()) Fail(back);
    } else {
      Fail(s);
    }
  }
  SayWhereCopiesAre();
  return false;
}

bool ListReplacement::PutInPlace() {
  // Did another program change the list since it was read? An append is no
  // stop: the bytes are kept below. The name must still be the file we read.
  platform::FileInfo now;
  platform::Status unknown;
  if (LookAtOld(now, &unknown) == Change::Other || !Refers(listName_, old_, &unknown)) {
    StopChanged(unknown);
    DeleteOurTemp();
    return false;
  }

  // The old list gets its backup name as a second name: SFFILES.BBS is never missing.
  platform::Status s = folder_->Link(listName_, backupName_);
  if (s.failure() == platform::Failure::Unsupported) return PutInPlaceByRenames();
  if (!s.ok()) {
    OutLine(text::kErrorCreatingBackup);
    OutLine(text::kReversing);
    Fail(s);
    DeleteOurTemp();
    return false;
  }
  stage_ = Stage::Replacing;
  if (!Refers(backupName_, old_, &unknown) || !Refers(listName_, old_, &unknown) ||
      !Refers(tempName_, tempInfo_, &unknown)) {
    StopChanged(unknown);
    SayWhereCopiesAre();
    return false;
  }

  // One replacing rename puts the new list in place.
  s = folder_->Replace(tempName_, listName_);
  if (!s.ok()) {
    OutLine(text::kErrorCreatingList);
    OutLine(text::kResetting);
    Fail(s);
    if (Refers(listName_, old_)) {
      // The old list never left: its second name and our file go.
      if (Refers(backupName_, old_)) folder_->Delete(backupName_);
      DeleteOurTemp();
    } else {
      SayWhereCopiesAre();
    }
    return false;
  }
  return Finish(true);
}

bool ListReplacement::PutInPlaceByRenames() {
  // No hard links here: the two renames that never replace.
  platform::Status s = folder_->Rename(listName_, backupName_);
  if (!s.ok()) {
    OutLine(text::kErrorCreatingBackup);
    OutLine(text::kReversing);
    Fail(s);
    DeleteOurTemp();
    return false;
  }
  stage_ = Stage::Replacing;
  s = folder_->Rename(tempName_, listName_);
  if (!s.ok()) {
    OutLine(text::kErrorCreatingList);
    OutLine(text::kResetting);
    Fail(s);
    const platform::Status back = folder_->Rename(backupName_, listName_);
    if (!back.ok()) {
      // Every copy keeps its name, and the messages say where each is.
      Out(Fill(text::kOldListNotPutBack, paths_.backup));
      Fail(back);
      if (Refers(tempName_, tempInfo_)) Out(Fill(text::kNewListKept, paths_.temp));
    } else {
      DeleteOurTemp();
    }
    return false;
  }
  return Finish(false);
}

// After the new list is in place: what was appended to the old one
// meanwhile, then the backup name with /NB, then the folder.
bool ListReplacement::Finish(bool linked) {
  platform::FileInfo now;
  platform::Status unknown;
  switch (LookAtOld(now, &unknown)) {
    case Change::None:
      break;
    case Change::Grew:
      if (!KeepAppended(old_.size, now.size)) return false;
      break;
    case Change::Other:
      return PutBackChanged(linked, unknown);
  }
  if (!keepBackup_) {
    // The new list is in place: a backup name that cannot be checked or
    // removed stays, and is said.
    platform::Status s;
    if (Refers(backupName_, old_, &s)) s = folder_->Delete(backupName_);
    if (!s.ok() && s.failure() != platform::Failure::NotFound) {
      Out(Fill(text::kOldListKept, paths_.backup));
      Fail(s);
    }
  }
  SyncFolder();
  stage_ = Stage::Done;
  tempIsOurs_ = false;
  temp_.reset();
  held_.reset();
  return true;
}

bool ListReplacement::PutFirstList() {
  const platform::Status s = folder_->Rename(tempName_, listName_);
  if (!s.ok()) {
    OutLine(text::kErrorCreatingList);
    Fail(s);
    tempIsOurs_ = false;  // it holds the only copy of the new entries
    Out(Fill(text::kNewListKept, paths_.temp));
    return false;
  }
  SyncFolder();
  stage_ = Stage::Done;
  tempIsOurs_ = false;
  temp_.reset();
  return true;
}

void ListReplacement::Abandon() noexcept {
  try {
    if (stage_ == Stage::Preparing) DeleteOurTemp();
  } catch (...) {
    // nothing more can be done; every list is complete under its name
  }
}

}  // namespace common
