#include "list_replacement.h"

#include <algorithm>

#include "area_names.h"
#include "digest.h"
#include "program_texts.h"
#include "replacement_texts.h"
#include "say.h"

namespace bbs {
namespace {

constexpr size_t kReadBlock = 1 << 20;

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

void ListReplacement::Fail(const dos::Status& status) { Complain(context_.console, context_.program, status); }
void ListReplacement::Fail(const std::string& path, const char* reason) {
  Complain(context_.console, context_.program, path, reason);
}

bool ListReplacement::LockArea() {
  dos::Status s = context_.files.OpenFolder(paths_.directory, folder_);
  if (!s.ok()) {
    Say(context_.console, Fill(text::kErrorOpening, paths_.list));
    Fail(s);
    return false;
  }
  s = folder_->Lock();
  if (s.ok()) return true;
  if (s.failure() == dos::Failure::Unsupported) {
    Fail(s);  // said, and on without the lock
    return true;
  }
  if (s.failure() == dos::Failure::Busy)
    SayLine(context_.console, Fill(text::kAreaBusy, paths_.directory) + text::kHaltingSuffix);
  else
    Say(context_.console, Fill(text::kErrorOpening, paths_.list));
  Fail(s);
  folder_.reset();
  return false;
}

ListReplacement::Found ListReplacement::OpenList() {
  dos::Status s = folder_->OpenRead(kListName, dos::Share::DenyWrite, held_);
  if (s.ok()) {
    AreaNames names;
    const dos::Status spelt = NamesSpeltLike(*folder_, names);
    if (!spelt.ok()) {
      // Open, yet not to be found by its name: nothing is touched.
      held_.reset();
      Say(context_.console, Fill(text::kErrorOpening, paths_.list));
      Fail(spelt);
      return Found::Stopped;
    }
    listName_ = names.list;
    backupName_ = names.backup;
    tempName_ = names.temp;
    if (!held_->Info(old_).ok()) old_ = dos::FileInfo();
    return Found::List;
  }
  switch (s.failure()) {
    case dos::Failure::NotFound:
    case dos::Failure::NotAFile:
      missing_ = std::move(s);
      return Found::Missing;
    case dos::Failure::Ambiguous:
      Say(context_.console, Fill(text::kAmbiguous, paths_.list));
      break;
    case dos::Failure::IsLink:
      Say(context_.console, Fill(text::kIsALink, paths_.list));
      break;
    default:
      Say(context_.console, Fill(text::kErrorOpening, paths_.list));
      break;
  }
  Fail(s);
  return Found::Stopped;
}

void ListReplacement::SayMissing() {
  Say(context_.console, Fill(text::kErrorOpening, paths_.list));
  Fail(missing_);
}

std::string ListReplacement::CopyInsteadOfList() {
  std::string onDisk;
  if (folder_->Find(kBackupName, onDisk).ok()) return paths_.backup;
  if (folder_->Find(kTempName, onDisk).ok()) return paths_.temp;
  return std::string();
}

bool ListReplacement::ReadList(OldList& old, bool midLine) {
  old.bytes.clear();
  Digest digest;
  // Read to the end, whatever the size said: a list may grow while it is read.
  size_t filled = 0;
  old.bytes.resize(static_cast<size_t>(std::max<uint64_t>(old_.size, 1)));
  for (;;) {
    if (filled == old.bytes.size()) old.bytes.resize(old.bytes.size() + std::max<size_t>(old.bytes.size() / 4, kReadBlock));
    size_t got = 0;
    const dos::Status s = held_->Read(old.bytes.data() + filled, std::min(kReadBlock, old.bytes.size() - filled), got);
    if (!s.ok()) {
      old.bytes.clear();
      Say(context_.console, std::string(midLine ? "\n" : "") + Fill(text::kErrorReadingList, paths_.list));
      Fail(s);
      DeleteOurTemp();
      return false;
    }
    if (got == 0) break;
    digest.Update(old.bytes.data() + filled, got);
    filled += got;
  }
  old.bytes.resize(filled);
  old.digest = digest.Value();
  dos::FileInfo after;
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
  const dos::Status s = folder_->CreateNew(tempName_, dos::Share::DenyReadWrite, temp_);
  if (!s.ok()) {
    Say(context_.console, Fill(text::kErrorOpeningTemp, paths_.temp));
    SayLine(context_.console, text::kProgramHalting);
    Fail(s);
    return false;
  }
  tempIsOurs_ = true;
  const dos::Status known = temp_->Info(tempInfo_);
  if (!known.ok()) {
    // Made by us this moment, in a folder that we hold: the name is ours.
    Say(context_.console, Fill(text::kErrorOpeningTemp, paths_.temp));
    SayLine(context_.console, text::kProgramHalting);
    Fail(known);
    temp_.reset();
    folder_->Delete(tempName_);
    tempIsOurs_ = false;
    return false;
  }
  if (held_) {
    const dos::Status mode = temp_->TakeOwnerAndMode(old_);
    if (!mode.ok()) {
      Say(context_.console, Fill(text::kErrorWritingTemp, paths_.temp));
      Fail(mode);
      DeleteOurTemp();
      return false;
    }
  }
  return true;
}

bool ListReplacement::FinishTemp(dos::TextWriter& writer) {
  dos::Status s = writer.Flush() ? temp_->Sync() : writer.status();
  dos::FileInfo written;
  if (s.ok()) s = temp_->Info(written);
  if (s.ok()) tempInfo_ = written;
  if (!s.ok()) {
    Say(context_.console, Fill(text::kErrorWritingTemp, paths_.temp));
    Fail(s);
    DeleteOurTemp();
    return false;
  }
  tempComplete_ = true;
  return true;
}

bool ListReplacement::Refers(const std::string& name, const dos::FileInfo& expected, dos::Status* failure) {
  dos::FileInfo now;
  const dos::Status s = folder_->Stat(name, false, now);
  if (!s.ok() && failure && s.failure() != dos::Failure::NotFound) *failure = s;
  return s.ok() && now.type == dos::NodeType::File && now.SameFile(expected);
}

bool ListReplacement::HeldBeginsWith(uint64_t size, uint64_t digest, const std::string& path) {
  std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(size, 1), kReadBlock)));
  Digest d;
  uint64_t at = 0;
  while (at < size) {
    size_t got = 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), size - at));
    if (!held_->ReadAt(at, block.data(), want, got).ok() || got == 0) return false;
    d.Update(block.data(), got);
    at += got;
  }
  (void)path;
  return d.Value() == digest;
}

ListReplacement::Change ListReplacement::LookAtOld(dos::FileInfo& now, dos::Status* failure) {
  const dos::Status info = held_->Info(now);
  if (!info.ok()) {
    if (failure) *failure = info;
    return Change::Other;
  }
  if (now.size < old_.size) return Change::Other;
  if (now.size == old_.size) {
    if (now.mtimeNs != old_.mtimeNs) return Change::Other;
    // Where the time cannot tell, a same-size edit shows only in the bytes.
    if (IsCoarse(old_.mtimeNs) && !HeldBeginsWith(old_.size, oldDigest_, held_->path())) return Change::Other;
    return Change::None;
  }
  // Grown: an append, as long as the bytes that were read still stand first.
  if (!HeldBeginsWith(old_.size, oldDigest_, held_->path())) return Change::Other;
  return Change::Grew;
}

void ListReplacement::DeleteOurTemp() {
  if (!tempIsOurs_ || !folder_) return;
  const dos::FileInfo ours = tempInfo_;
  temp_.reset();
  tempIsOurs_ = false;
  dos::Status unknown;
  bool gone = false;
  if (Refers(tempName_, ours, &unknown)) {
    unknown = folder_->Delete(tempName_);
    gone = unknown.ok();
  } else {
    gone = unknown.ok();  // not there, or another program's by now: not ours to remove
  }
  // A complete new list that could not be checked or removed stays, and is said.
  if (!gone && tempComplete_) Say(context_.console, Fill(text::kNewListKept, paths_.temp));
}

ListReplacement::Holds ListReplacement::Holding(const std::string& name, const dos::FileInfo& expected) {
  dos::Status unknown;
  if (Refers(name, expected, &unknown)) return Holds::Yes;
  return unknown.ok() ? Holds::No : Holds::Unknown;
}

// Each copy that is not under the list's name, wherever it may be: a name
// that cannot be checked is said as well, since it was ours last.
void ListReplacement::SayWhereCopiesAre() {
  if (Holding(listName_, old_) != Holds::Yes && Holding(backupName_, old_) != Holds::No)
    Say(context_.console, Fill(text::kOldListKept, paths_.backup));
  if (tempComplete_ && Holding(listName_, tempInfo_) != Holds::Yes && Holding(tempName_, tempInfo_) != Holds::No)
    Say(context_.console, Fill(text::kNewListKept, paths_.temp));
}

bool ListReplacement::KeepAppended(uint64_t from, uint64_t to) {
  std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(to - from, kReadBlock)));
  dos::Status s;
  uint64_t at = from;
  while (at < to && s.ok()) {
    size_t got = 0;
    s = held_->ReadAt(at, block.data(), static_cast<size_t>(std::min<uint64_t>(block.size(), to - at)), got);
    if (s.ok() && got == 0) break;
    if (s.ok()) s = temp_->Write(block.data(), got);
    at += got;
  }
  if (s.ok() && at < to) s = dos::Status(dos::Failure::Other, 0, held_->path(), "the list became shorter while it was read");
  if (s.ok()) s = temp_->Sync();
  if (!s.ok()) {
    Say(context_.console, Fill(text::kAppendNotKept, paths_.list));
    Fail(s);
    SayWhereCopiesAre();
    return false;
  }
  Say(context_.console, Fill(Fill(text::kAppendKept, static_cast<long long>(to - from)), paths_.list));
  return true;
}

// The old list was changed otherwise than by an append after the new one
// went in place: the changed list goes back under its name, and ours keeps
// the temporary name.
void ListReplacement::StopChanged(const dos::Status& unknown) {
  if (!unknown.ok()) {
    // The check itself failed: nothing is known to have changed.
    Say(context_.console, Fill(text::kErrorChecking, paths_.list));
    Fail(unknown);
    return;
  }
  Say(context_.console, Fill(text::kListChanged, paths_.list));
  Fail(held_->path(), dos::reason::kChanged);
}

bool ListReplacement::PutBackChanged(bool linked, const dos::Status& unknown) {
  StopChanged(unknown);
  if (Refers(listName_, tempInfo_) && Refers(backupName_, old_)) {
    const dos::Status s = linked ? folder_->Link(listName_, tempName_) : folder_->Rename(listName_, tempName_);
    if (s.ok()) {
      const dos::Status back = linked ? folder_->Replace(backupName_, listName_) : folder_->Rename(backupName_, listName_);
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
  dos::FileInfo now;
  dos::Status unknown;
  if (LookAtOld(now, &unknown) == Change::Other || !Refers(listName_, old_, &unknown)) {
    StopChanged(unknown);
    DeleteOurTemp();
    return false;
  }

  // The old list gets its backup name as a second name: SFFILES.BBS is never missing.
  dos::Status s = folder_->Link(listName_, backupName_);
  if (s.failure() == dos::Failure::Unsupported) return PutInPlaceByRenames();
  if (!s.ok()) {
    SayLine(context_.console, text::kErrorCreatingBackup);
    SayLine(context_.console, text::kReversing);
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
    SayLine(context_.console, text::kErrorCreatingList);
    SayLine(context_.console, text::kResetting);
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
  dos::Status s = folder_->Rename(listName_, backupName_);
  if (!s.ok()) {
    SayLine(context_.console, text::kErrorCreatingBackup);
    SayLine(context_.console, text::kReversing);
    Fail(s);
    DeleteOurTemp();
    return false;
  }
  stage_ = Stage::Replacing;
  s = folder_->Rename(tempName_, listName_);
  if (!s.ok()) {
    SayLine(context_.console, text::kErrorCreatingList);
    SayLine(context_.console, text::kResetting);
    Fail(s);
    const dos::Status back = folder_->Rename(backupName_, listName_);
    if (!back.ok()) {
      // Every copy keeps its name, and the messages say where each is.
      Say(context_.console, Fill(text::kOldListNotPutBack, paths_.backup));
      Fail(back);
      if (Refers(tempName_, tempInfo_)) Say(context_.console, Fill(text::kNewListKept, paths_.temp));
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
  dos::FileInfo now;
  dos::Status unknown;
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
    dos::Status s;
    if (Refers(backupName_, old_, &s)) s = folder_->Delete(backupName_);
    if (!s.ok() && s.failure() != dos::Failure::NotFound) {
      Say(context_.console, Fill(text::kOldListKept, paths_.backup));
      Fail(s);
    }
  }
  folder_->Sync();
  stage_ = Stage::Done;
  tempIsOurs_ = false;
  temp_.reset();
  held_.reset();
  return true;
}

bool ListReplacement::PutFirstList() {
  const dos::Status s = folder_->Rename(tempName_, listName_);
  if (!s.ok()) {
    SayLine(context_.console, text::kErrorCreatingList);
    Fail(s);
    tempIsOurs_ = false;  // it holds the only copy of the new entries
    Say(context_.console, Fill(text::kNewListKept, paths_.temp));
    return false;
  }
  folder_->Sync();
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

}  // namespace bbs
