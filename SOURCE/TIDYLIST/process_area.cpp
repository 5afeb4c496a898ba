#include "process_area.h"

#include <new>
#include <string>

#include "area_path.h"
#include "load_list.h"
#include "messages.h"
#include "say.h"
#include "sort.h"

namespace tidylist {
namespace {

bool SameFile(const dos::FileInfo& a, const dos::FileInfo& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.mtimeNs == b.mtimeNs;
}

}  // namespace

void WriteEntries(const EntryTable& table, dos::File& out) {
  // After a sort the lines are visited in no order of their own: ask for the
  // lines a few entries ahead so that the memory is there when they are written.
  constexpr size_t kAhead = 16;
  const size_t count = table.file.size();
  for (size_t n = 0; n < count; ++n) {
    if (n + kAhead < count) {
      const uint8_t* ahead = table.line(table.file[n + kAhead]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    const Entry& e = table.file[n];
    out.WriteLine(table.line(e), e.lineLength);
    const LineSpan* c = table.continuations.data() + e.firstContinuation;
    for (uint32_t k = 0; k < e.continuationCount; ++k)
      out.WriteLine(table.text.data() + c[k].offset, c[k].length);
  }
}

namespace {

// How far an area has got, for the stop when memory runs out on the way.
struct Progress {
  std::string temp;         // the temporary file, as spelt on disk
  bool tempIsOurs = false;  // from its creation until the old list is touched
};

// The stop when memory runs out: the temporary file goes when it holds no
// list that is needed (`temp` is null otherwise). Takes no memory of its own
// beyond the delete's.
AreaResult StopOutOfMemory(const std::string* temp) {
  bbs::Say(text::kOutOfMemory);
  try {
    if (temp) dos::Delete(*temp);
  } catch (const std::bad_alloc&) {
    // nothing more can be done; the list is untouched
  }
  return AreaResult::HaltWithAlarm;
}

AreaResult ReplaceList(long areaNumber, std::string_view areaLine, const RunOptions& options, SortMode mode,
                       Progress& progress) {
  std::string directory;
  if (!bbs::AreaDirectory(areaLine, directory)) {
    bbs::Say(bbs::Fill(text::kAreaTooLong, areaNumber));
    return AreaResult::Halt;
  }
  // The paths as the system builds them (shown in messages), and the same
  // names spelt as the list is spelt on disk (used for the operations).
  const std::string listPath = bbs::AreaFilePath(directory, bbs::kListName);
  const std::string backupPath = bbs::AreaFilePath(directory, bbs::kBackupName);
  const std::string tempPath = bbs::AreaFilePath(directory, bbs::kTempName);
  const std::string list = dos::SpellLike(listPath, listPath);
  const std::string backup = dos::SpellLike(backupPath, listPath);
  const std::string temp = dos::SpellLike(tempPath, listPath);
  progress.temp = temp;

  bbs::Say(bbs::Fill(bbs::Fill(text::kLoadingArea, areaNumber), listPath));
  dos::ConsoleFlush();

  dos::OpenError why = dos::OpenError::None;
  std::unique_ptr<dos::File> in = dos::OpenRead(list, dos::Share::DenyWrite, &why);
  // Without a list file (none, or a folder or a pipe under its name) the backup
  // and the temporary file may be the only copies left by an interrupted run:
  // they stay for the operator. A list that is there but busy is still a list.
  const bool listThere = in || (why != dos::OpenError::NotFound && why != dos::OpenError::NotAFile &&
                                why != dos::OpenError::Ambiguous);
  if (listThere) {
    dos::Delete(backup);
    dos::Delete(temp);
  }
  if (!in) {
    bbs::Say(bbs::Fill(why == dos::OpenError::Ambiguous ? text::kAmbiguous : text::kErrorOpening, listPath));
    return AreaResult::Halt;
  }
  progress.tempIsOurs = true;  // whatever stands under its name now is ours or stale
  dos::FileInfo before;
  const bool haveInfo = in->Info(before);

  std::unique_ptr<dos::File> out = dos::CreateNew(temp, dos::Share::DenyReadWrite, &why);
  if (!out) {
    bbs::Say(bbs::Fill(text::kErrorOpeningTemp, tempPath));
    bbs::SayLine(text::kProgramHalting);
    return AreaResult::Halt;
  }

  // Stops before the old list is touched: the temporary file goes, the list stays.
  auto abandon = [&](const char* message, const std::string& path) {
    in.reset();
    out.reset();
    dos::Delete(temp);
    bbs::Say(bbs::Fill(message, path));
    return AreaResult::Halt;
  };

  if (haveInfo && !out->TakeOwnerAndMode(before)) return abandon(text::kErrorWritingTemp, tempPath);

  EntryTable table;
  switch (LoadList(in, *out, options.reformat, options.capitalize, table)) {
    case LoadResult::Loaded:
      break;
    case LoadResult::ReadError:
      FreeEntries(table);
      bbs::Say("\n");
      return abandon(text::kErrorReadingList, listPath);
    case LoadResult::OutOfMemory:
      FreeEntries(table);
      in.reset();
      out.reset();
      return StopOutOfMemory(&temp);
  }

  if (options.sort) SortEntries(table, mode);
  WriteEntries(table, *out);
  FreeEntries(table);

  // The new list goes in place only when it is complete and durable.
  const bool synced = out->Sync();
  const bool closed = out->Close();
  out.reset();
  if (!synced || !closed) return abandon(text::kErrorWritingTemp, tempPath);

  // Sharing is advisory here: make sure no other program wrote the list meanwhile.
  dos::FileInfo now;
  if (haveInfo && (!dos::StatPath(list, now) || !SameFile(before, now)))
    return abandon(text::kListChanged, listPath);

  progress.tempIsOurs = false;  // from here on it may be the only copy of the new list
  bool listDeleted = false;
  if (options.backup) {
    if (!dos::Rename(list, backup)) {
      bbs::SayLine(text::kErrorCreatingBackup);
      bbs::SayLine(text::kReversing);
      dos::Delete(backup);
      dos::Delete(temp);
      return AreaResult::Halt;
    }
  } else {
    listDeleted = dos::Delete(list);
  }

  if (!dos::Rename(temp, list)) {
    bbs::SayLine(text::kErrorCreatingList);
    if (!options.backup && listDeleted) {
      // The temporary file is the only copy of this area's list now.
      bbs::SayLine(bbs::Fill(text::kNewListKept, tempPath));
      return AreaResult::Halt;
    }
    bbs::SayLine(text::kResetting);
    // When the old list cannot go back, the lines above would mislead: say where it is.
    if (options.backup && !dos::Rename(backup, list)) bbs::Say(bbs::Fill(text::kOldListKept, backupPath));
    dos::Delete(temp);
    return AreaResult::Halt;
  }
  dos::SyncDirectoryOf(list);
  return AreaResult::Done;
}

}  // namespace

AreaResult ProcessArea(long areaNumber, std::string_view areaLine, const RunOptions& options, SortMode mode) {
  Progress progress;
  try {
    return ReplaceList(areaNumber, areaLine, options, mode, progress);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside the loading (which stops the same way): the
    // area's files were closed on the way out, and a temporary file made
    // before the old list was touched goes.
    return StopOutOfMemory(progress.tempIsOurs ? &progress.temp : nullptr);
  }
}

}  // namespace tidylist
